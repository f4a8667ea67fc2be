// The church profile as the web UI holds it; the frame's branding carries its name, colours and
// logo placement to the painter.
export type LogoPosition = "top_left" | "top_right" | "bottom_left" | "bottom_right" | "center";
export type LogoFormat = "png" | "svg";

export interface ChurchColors {
  primary: string;
  secondary: string;
  panel: string;
}

export interface LogoDisplay {
  position: LogoPosition;
  // Width of the mark in percent of the output width.
  size: number;
  // Percent.
  opacity: number;
  // Distance from the edges in percent of the output width, on both axes.
  margin: number;
}

export interface ChurchLogo {
  file: string;
  width: number;
  height: number;
  format: LogoFormat;
}

export interface ChurchProfile {
  name: string;
  logo: ChurchLogo | null;
  colors: ChurchColors;
  logoDisplay: LogoDisplay;
}

export interface ChurchPayload {
  profile: ChurchProfile;
  logoPath: string | null;
}

export const defaultChurchProfile: ChurchProfile = {
  name: "",
  logo: null,
  colors: { primary: "#D4A76A", secondary: "#C8C8C8", panel: "#0B0B0B" },
  logoDisplay: { position: "bottom_right", size: 14, opacity: 90, margin: 3 },
};
