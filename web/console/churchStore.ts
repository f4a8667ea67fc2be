// The stored church profile and its logo path. Every successful reply of a church command
// becomes the live store's branding, so outputs and previews follow the last stored profile.
import { create } from "zustand";
import type { ChurchPayload, ChurchProfile } from "../renderer/church";
import { brandingFromChurch, churchApi } from "./churchApi";
import { liveStore } from "./liveStore";

interface ChurchState {
  profile: ChurchProfile | null;
  logoPath: string | null;
  load(): Promise<void>;
  save(profile: ChurchProfile): Promise<void>;
  importLogo(path: string): Promise<void>;
  removeLogo(): Promise<void>;
}

export const churchStore = create<ChurchState>()((set) => {
  const apply = (payload: ChurchPayload) => {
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
  };
});
