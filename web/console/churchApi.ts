// The church commands, and the branding that the outputs draw from their replies.
import type { Branding } from "../renderer/frame";
import { normalizeHexColor } from "../renderer/frame";
import type { ChurchPayload, ChurchProfile } from "../renderer/church";
import { convertFileSrc } from "../shell";
import { invokeCommand } from "../windows/ipc";

export const churchApi = {
  get: () => invokeCommand<ChurchPayload>("get_church"),
  save: (profile: ChurchProfile) => invokeCommand<ChurchPayload>("save_church", { profile }),
  importLogo: (path: string) => invokeCommand<ChurchPayload>("import_church_logo", { path }),
  removeLogo: () => invokeCommand<ChurchPayload>("remove_church_logo"),
};

export function brandingFromChurch({ profile, logoPath }: ChurchPayload): Branding {
  const { primary, secondary, panel } = profile.colors;
  const logo = profile.logo;
  return {
    name: profile.name,
    colors: { primary: normalizeHexColor(primary), secondary: normalizeHexColor(secondary), panel: normalizeHexColor(panel) },
    logo:
      logo && typeof logoPath === "string" && logoPath !== ""
        ? { src: convertFileSrc(logoPath), aspect: logo.width / logo.height, display: profile.logoDisplay }
        : null,
  };
}
