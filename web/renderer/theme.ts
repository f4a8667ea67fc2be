// The theme document as the web UI holds it: plain data, every member present, integers only.
export type BackgroundFit = "cover" | "contain";
export type SizeMode = "auto" | "fixed";
export type TextAlign = "left" | "center" | "right";
export type VerticalAlign = "top" | "middle" | "bottom";
export type ReferencePosition = "hidden" | "top" | "bottom" | "below";
export type TransitionKind = "cut" | "fade";

export type ThemeBackground =
  | { kind: "color"; color: string }
  | { kind: "gradient"; from: string; to: string; angle: number }
  | { kind: "image"; mediaId: number; fit: BackgroundFit }
  | { kind: "video"; mediaId: number; fit: BackgroundFit };

export interface Shadow {
  blur: number;
  opacity: number;
}

export interface Outline {
  width: number;
  color: string;
}

export interface TextStyle {
  fontFamily: string;
  weight: number;
  sizeMode: SizeMode;
  size: number;
  color: string;
  shadow: Shadow;
  outline: Outline;
  align: TextAlign;
  verticalAlign: VerticalAlign;
  uppercase: boolean;
  lineHeight: number;
  marginX: number;
  marginY: number;
}

export interface ReferenceStyle {
  position: ReferencePosition;
  size: number;
  color: string;
}

export interface ThemeTransition {
  kind: TransitionKind;
  ms: number;
}

export interface Theme {
  background: ThemeBackground;
  dim: number;
  text: TextStyle;
  reference: ReferenceStyle;
  transition: ThemeTransition;
}
