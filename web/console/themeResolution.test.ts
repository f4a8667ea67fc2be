import { beforeEach, describe, expect, it, vi } from "vitest";
import { defaultTheme } from "../renderer/frame";
import type { Theme } from "../renderer/theme";
import { answerCommands, resetShellMock } from "../test/shellMock";
import { liveStore } from "./liveStore";
import { mediaRowsStore, type MediaRow } from "./mediaApi";
import type { ThemeRow } from "./themeApi";
import { mediaById, publishThemes, resolveThemeBackground, themeSwatch } from "./themeResolution";

vi.mock("../shell", () => import("../test/shellMock"));
const preloaded = vi.hoisted(() => [] as unknown[]);
vi.mock("../renderer/mediaCache", () => ({ preloadBackground: (background: unknown) => preloaded.push(background) }));

const media = (id: number, kind: "image" | "video", path: string): MediaRow => ({
  id,
  kind,
  name: path,
  path,
  thumbPath: null,
  width: null,
  height: null,
  sizeBytes: 1,
  folderId: null,
  tags: [],
  createdAt: 1,
});

const stored = { ...defaultTheme } as unknown as Theme;
const withBackground = (background: Theme["background"]): Theme => ({ ...stored, background });
const row = (id: number, uuid: string, theme: Theme): ThemeRow => ({ id, uuid, name: uuid, builtin: false, theme, updatedAt: 1 });

const photo = media(4, "image", "/m/cruz.jpg");
const clip = media(9, "video", "/m/olas.mp4");

describe("resolveThemeBackground", () => {
  const rows = mediaById([photo, clip]);
  it.each([
    ["a colour", { kind: "color", color: "#123456" }, { kind: "color", color: "#123456" }],
    ["a gradient", { kind: "gradient", from: "#000000", to: "#FFFFFF", angle: 90 }, { kind: "gradient", from: "#000000", to: "#FFFFFF", angle: 90 }],
    ["an image", { kind: "image", mediaId: 4, fit: "contain" }, { kind: "image", src: "asset://localhost/%2Fm%2Fcruz.jpg", fit: "contain" }],
    ["a video", { kind: "video", mediaId: 9, fit: "cover" }, { kind: "video", src: "http://127.0.0.1:4000/t0k/%2Fm%2Folas.mp4", fit: "cover" }],
    ["a video naming an image", { kind: "video", mediaId: 4, fit: "cover" }, { kind: "color", color: "#000000" }],
    ["an image that was deleted", { kind: "image", mediaId: 77, fit: "cover" }, { kind: "color", color: "#000000" }],
  ] as const)("resolves %s", (_what, background, resolved) => {
    const theme = withBackground(background as Theme["background"]);
    const result = resolveThemeBackground(theme, rows);
    expect(result.background).toEqual(resolved);
    expect({ ...result, background: null }).toEqual({ ...theme, background: null });
  });
});

describe("publishThemes", () => {
  beforeEach(() => {
    resetShellMock();
    preloaded.length = 0;
    mediaRowsStore.setState({ rows: [], version: 0 });
    liveStore.setState({ themes: {}, defaultThemeId: "builtin-classic" });
  });

  it("hands every theme, resolved against the media library, to the live store with the default uuid", async () => {
    answerCommands({ list_media: (args: Record<string, unknown>) => (JSON.stringify(args) === JSON.stringify({ query: {} }) ? [photo] : []) });
    await publishThemes([row(1, "a", stored), row(2, "b", withBackground({ kind: "image", mediaId: 4, fit: "cover" }))], "b");
    const { themes, defaultThemeId } = liveStore.getState();
    expect(defaultThemeId).toBe("b");
    expect(Object.keys(themes)).toEqual(["a", "b"]);
    expect(themes.b.background).toEqual({ kind: "image", src: "asset://localhost/%2Fm%2Fcruz.jpg", fit: "cover" });
    expect(preloaded).toEqual([stored.background, themes.b.background]);
  });

  it("leaves out a row whose document is not a theme", async () => {
    answerCommands({ list_media: [] });
    await publishThemes([row(1, "a", stored), row(2, "roto", { background: null } as unknown as Theme)], "a");
    expect(Object.keys(liveStore.getState().themes)).toEqual(["a"]);
  });

  it("still publishes with the last known media rows when the library cannot be listed", async () => {
    mediaRowsStore.setState({ rows: [photo] });
    answerCommands({ list_media: () => Promise.reject("orden desconocida: list_media") });
    await publishThemes([row(2, "b", withBackground({ kind: "image", mediaId: 4, fit: "cover" }))], "b");
    expect(liveStore.getState().themes.b.background).toMatchObject({ kind: "image", fit: "cover" });
  });
});

it.each([
  [{ kind: "color", color: "#F5F2EB" }, "#F5F2EB"],
  [{ kind: "gradient", from: "#0B0B0B", to: "#1a1510", angle: 120 }, "linear-gradient(120deg, #0B0B0B, #1a1510)"],
  [{ kind: "video", mediaId: 1, fit: "cover" }, "linear-gradient(135deg, #334, #556)"],
] as const)("themeSwatch of %j", (background, css) => {
  expect(themeSwatch(background as Theme["background"])).toBe(css);
});
