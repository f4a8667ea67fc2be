import type { FrameBackground } from "../../renderer/frame";

export const quickBackgrounds: { label: string; background: FrameBackground }[] = [
  { label: "Negro", background: { kind: "color", color: "#000000" } },
  { label: "Azul noche", background: { kind: "gradient", from: "#06122B", to: "#0F2A5A", angle: 160 } },
  { label: "Vino", background: { kind: "gradient", from: "#1C0A12", to: "#4A1426", angle: 160 } },
  { label: "Bosque", background: { kind: "gradient", from: "#08140E", to: "#14402B", angle: 160 } },
  { label: "Gris", background: { kind: "color", color: "#1F1F23" } },
  { label: "Blanco", background: { kind: "color", color: "#F5F2EB" } },
];

// Two backgrounds are the same choice when their JSON texts are equal.
export function sameBackground(a: FrameBackground | null, b: FrameBackground | null): boolean {
  return a !== null && b !== null && JSON.stringify(a) === JSON.stringify(b);
}

export function swatchStyle(background: FrameBackground): string {
  if (background.kind === "gradient") return `linear-gradient(${background.angle}deg, ${background.from}, ${background.to})`;
  return background.kind === "color" ? background.color : "#000000";
}
