// The sample frames of the church page: what an output would show with the edited branding.
import { brandingFromChurch } from "../../console/churchApi";
import type { ChurchColors, ChurchProfile, LogoDisplay } from "../../renderer/church";
import { baseFrame, defaultTheme, type Frame, type ResolvedTheme } from "../../renderer/frame";

export type PreviewMode = "watermark" | "logo" | "alert" | "title";

export const previewModes: { mode: PreviewMode; label: string }[] = [
  { mode: "watermark", label: "Marca en esquina" },
  { mode: "logo", label: "Logo grande" },
  { mode: "alert", label: "Alerta" },
  { mode: "title", label: "Título" },
];

export interface ChurchEdits {
  name: string;
  colors: ChurchColors;
  display: LogoDisplay;
}

const sampleText = { slideId: "church-sample", lines: ["Sublime gracia del Señor", "que a un infeliz salvó"] };

export function churchPreviewFrame(
  profile: ChurchProfile,
  edits: ChurchEdits,
  logoPath: string | null,
  theme: ResolvedTheme | undefined,
  mode: PreviewMode,
  now: number,
): Frame {
  const branding = brandingFromChurch({ profile: { ...profile, name: edits.name, colors: edits.colors, logoDisplay: edits.display }, logoPath });
  const base = baseFrame(theme ?? defaultTheme, branding);
  // Started two seconds ago: the lower third is past its entry animation.
  const t = now - 2000;
  switch (mode) {
    case "watermark":
      return { ...base, text: sampleText, props: { kind: "watermark" } };
    case "logo":
      return { ...base, props: { kind: "logo" } };
    case "alert":
      return { ...base, text: sampleText, alerts: { message: "Padres del niño #12 favor de pasar a Cuna", position: "bottom", mode: "banner", startedAt: t, expiresAt: null } };
    case "title":
      return {
        ...base,
        text: sampleText,
        lowerThird: { name: "Pastor Juan Pérez", role: "Pastor principal", title: "La fe que mueve montañas", style: "bar", startedAt: t, expiresAt: null },
      };
  }
}

export function editsDiffer(profile: ChurchProfile, edits: ChurchEdits): boolean {
  const same = <T extends object>(a: T, b: T) => (Object.keys(a) as (keyof T)[]).every((key) => a[key] === b[key]);
  return edits.name !== profile.name || !same(edits.colors, profile.colors) || !same(edits.display, profile.logoDisplay);
}
