// Stored themes turned into what frames carry: image and video backgrounds become loadable
// addresses, and a medium that is gone (or of the other kind) paints black.
import type { FrameBackground, ResolvedTheme } from "../renderer/frame";
import { preloadBackground } from "../renderer/mediaCache";
import type { Theme, ThemeBackground } from "../renderer/theme";
import { liveStore } from "./liveStore";
import { fileUrl, mediaApi, mediaRowsStore, type MediaRow } from "./mediaApi";
import type { ThemeRow } from "./themeApi";

export type MediaById = ReadonlyMap<number, Pick<MediaRow, "kind" | "path">>;

export function resolveThemeBackground(theme: Theme, media: MediaById): ResolvedTheme {
  const background = theme.background;
  if (background.kind === "color" || background.kind === "gradient") return { ...theme, background };
  const row = media.get(background.mediaId);
  const resolved: FrameBackground =
    row && row.kind === background.kind ? { kind: background.kind, src: fileUrl(row), fit: background.fit } : { kind: "color", color: "#000000" };
  return { ...theme, background: resolved };
}

export function mediaById(rows: readonly MediaRow[]): Map<number, MediaRow> {
  return new Map(rows.map((row) => [row.id, row]));
}

// Rows whose document is not a theme (a newer or damaged store) are left out of the live set.
export function isReadableTheme(theme: unknown): theme is Theme {
  const t = theme as Theme | null;
  return (
    typeof t === "object" &&
    t !== null &&
    typeof t.background === "object" &&
    t.background !== null &&
    ["color", "gradient", "image", "video"].includes(t.background.kind) &&
    typeof t.text === "object" &&
    t.text !== null &&
    typeof t.reference === "object" &&
    t.reference !== null &&
    typeof t.transition === "object" &&
    t.transition !== null &&
    typeof t.dim === "number"
  );
}

// The media rows to resolve against. When the library cannot be listed the last known rows serve:
// a theme change must still reach the outputs (its image or video may then paint black).
async function currentMediaRows(): Promise<MediaRow[]> {
  try {
    const rows = await mediaApi.list();
    if (Array.isArray(rows)) return rows;
  } catch {
    // Fall through to the rows already known.
  }
  return mediaRowsStore.getState().rows;
}

export async function publishThemes(rows: readonly ThemeRow[], defaultUuid: string): Promise<void> {
  const media = mediaById(await currentMediaRows());
  const themes: Record<string, ResolvedTheme> = {};
  for (const row of rows) {
    if (!isReadableTheme(row.theme)) continue;
    const resolved = resolveThemeBackground(row.theme, media);
    themes[row.uuid] = resolved;
    preloadBackground(resolved.background);
  }
  liveStore.getState().setThemes(themes, defaultUuid);
}

export function themeSwatch(background: ThemeBackground): string {
  switch (background.kind) {
    case "color":
      return background.color;
    case "gradient":
      return `linear-gradient(${background.angle}deg, ${background.from}, ${background.to})`;
    default:
      return "linear-gradient(135deg, #334, #556)";
  }
}
