// The stored church profile and its logo path. Every successful reply of a church command
// becomes the live store's branding, so outputs and previews follow the last stored profile.
import { create } from "zustand";
import { defaultChurchProfile, type ChurchPayload, type ChurchProfile } from "../renderer/church";
import { brandingFromChurch, churchApi } from "./churchApi";
import { liveStore } from "./liveStore";

export const UNREADABLE_PROFILE = "El perfil de la iglesia guardado no se puede leer.";

// A reply that is not a profile (a damaged or newer store) is refused at the door, so the
// outputs keep the branding they had.
function isChurchPayload(value: unknown): value is ChurchPayload {
  const payload = value as ChurchPayload | null;
  const profile = payload?.profile;
  return (
    typeof profile === "object" &&
    profile !== null &&
    typeof profile.name === "string" &&
    typeof profile.colors === "object" &&
    profile.colors !== null &&
    ["primary", "secondary", "panel"].every((key) => typeof profile.colors[key as keyof typeof profile.colors] === "string") &&
    typeof profile.logoDisplay === "object" &&
    profile.logoDisplay !== null &&
    (profile.logo === null || profile.logo === undefined || (typeof profile.logo === "object" && profile.logo.width > 0 && profile.logo.height > 0))
  );
}

interface ChurchState {
  profile: ChurchProfile | null;
  logoPath: string | null;
  load(): Promise<void>;
  save(profile: ChurchProfile): Promise<void>;
  importLogo(path: string): Promise<void>;
  removeLogo(): Promise<void>;
  // Stores the default profile over one that cannot be read; the back end keeps the logo.
  reset(): Promise<void>;
}

export const churchStore = create<ChurchState>()((set) => {
  const apply = (payload: ChurchPayload) => {
    if (!isChurchPayload(payload)) throw new Error(UNREADABLE_PROFILE);
    set({ profile: payload.profile, logoPath: payload.logoPath });
    liveStore.getState().setBranding(brandingFromChurch(payload));
  };
  return {
    profile: null,
    logoPath: null,
    load: async () => apply(await churchApi.get()),
    save: async (profile) => apply(await churchApi.save(profile)),
    importLogo: async (path) => apply(await churchApi.importLogo(path)),
    removeLogo: async () => apply(await churchApi.removeLogo()),
    reset: async () => apply(await churchApi.save(defaultChurchProfile)),
  };
});
