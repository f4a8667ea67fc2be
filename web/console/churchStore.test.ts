import { beforeEach, describe, expect, it, vi } from "vitest";
import { defaultChurchProfile, type ChurchPayload } from "../renderer/church";
import { defaultBranding } from "../renderer/frame";
import { answerCommands, resetShellMock } from "../test/shellMock";
import { brandingFromChurch } from "./churchApi";
import { churchStore } from "./churchStore";
import { liveStore } from "./liveStore";

vi.mock("../shell", () => import("../test/shellMock"));

const logo = { file: "logo-1.png", width: 640, height: 320, format: "png" as const };
const payload = (patch: Partial<ChurchPayload["profile"]> = {}, logoPath: string | null = null): ChurchPayload => ({
  profile: { ...defaultChurchProfile, ...patch },
  logoPath,
});

describe("brandingFromChurch", () => {
  it.each([
    ["#abc", "#aabbcc"],
    ["#A1B2C3FF", "#A1B2C3"],
    ["#abcd", "#aabbcc"],
    ["#0B0B0B", "#0B0B0B"],
  ])("passes the colour %s to the painter as %s", (stored, painted) => {
    const branding = brandingFromChurch(payload({ colors: { primary: stored, secondary: stored, panel: stored } }));
    expect(branding.colors).toEqual({ primary: painted, secondary: painted, panel: painted });
  });

  it("carries the logo's address, aspect and placement when the profile has one and its path is known", () => {
    const display = { position: "top_left" as const, size: 20, opacity: 50, margin: 2 };
    expect(brandingFromChurch(payload({ name: "Vida Nueva", logo, logoDisplay: display }, "/data/church/logo-1.png"))).toEqual({
      name: "Vida Nueva",
      colors: defaultBranding.colors,
      logo: { src: "asset://localhost/%2Fdata%2Fchurch%2Flogo-1.png", aspect: 2, display },
    });
  });

  it.each([
    ["no logo", payload({}, "/data/church/logo-1.png")],
    ["no path", payload({ logo }, null)],
    ["an empty path", payload({ logo }, "")],
  ])("has no logo with %s", (_what, input) => {
    expect(brandingFromChurch(input).logo).toBeNull();
  });
});

describe("churchStore", () => {
  beforeEach(() => {
    resetShellMock();
    churchStore.setState({ profile: null, logoPath: null });
    liveStore.setState({ branding: defaultBranding });
  });

  it("applies every reply: the profile, its logo path and the live branding", async () => {
    answerCommands({ import_church_logo: payload({ name: "Vida Nueva", logo }, "/d/logo-1.png") });
    await churchStore.getState().importLogo("/home/ana/escudo.png");
    expect(churchStore.getState()).toMatchObject({ profile: { name: "Vida Nueva", logo }, logoPath: "/d/logo-1.png" });
    expect(liveStore.getState().branding.logo?.src).toBe("asset://localhost/%2Fd%2Flogo-1.png");
  });

  it("leaves the store and the branding as they were when a command fails", async () => {
    answerCommands({ import_church_logo: () => Promise.reject("El SVG contiene scripts y no se admite") });
    churchStore.setState({ profile: defaultChurchProfile, logoPath: null });
    await expect(churchStore.getState().importLogo("/x.svg")).rejects.toBe("El SVG contiene scripts y no se admite");
    expect(churchStore.getState().profile).toBe(defaultChurchProfile);
    expect(liveStore.getState().branding).toBe(defaultBranding);
  });
});
