import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Listener = () => void;

// A controllable system colour mode for (prefers-color-scheme: dark).
function installSystemMode(initialDark: boolean) {
  let dark = initialDark;
  const listeners = new Set<Listener>();
  window.matchMedia = vi.fn(() => ({
    get matches() {
      return dark;
    },
    addEventListener: (_: string, listener: Listener) => listeners.add(listener),
    removeEventListener: (_: string, listener: Listener) => listeners.delete(listener),
  })) as unknown as typeof window.matchMedia;
  return {
    set(next: boolean) {
      dark = next;
      listeners.forEach((listener) => listener());
    },
  };
}

async function freshModule() {
  vi.resetModules();
  return import("./appearance");
}

const root = () => document.documentElement;

describe("appearance", () => {
  beforeEach(() => {
    localStorage.clear();
    root().removeAttribute("data-theme");
    root().className = "dark";
  });
  afterEach(() => vi.restoreAllMocks());

  it.each([
    [null, "system"],
    ["dark", "dark"],
    ["light", "light"],
    ["Dark", "system"],
    ["system", "system"],
    ["", "system"],
  ])("reads the stored %j as %s", async (stored, mode) => {
    const { getAppearance } = await freshModule();
    if (stored !== null) localStorage.setItem("orlenta.appearance", stored);
    expect(getAppearance()).toBe(mode);
  });

  it("reads system when storage fails", async () => {
    const { getAppearance } = await freshModule();
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(getAppearance()).toBe("system");
  });

  it("resolves system from the colour-scheme query", async () => {
    const { resolveAppearance } = await freshModule();
    const system = installSystemMode(true);
    expect(resolveAppearance("system")).toBe("dark");
    system.set(false);
    expect(resolveAppearance("system")).toBe("light");
    expect(resolveAppearance("dark")).toBe("dark");
    expect(resolveAppearance("light")).toBe("light");
  });

  it("stores light and dark, removes the key for system, and marks the root", async () => {
    const { setAppearance } = await freshModule();
    installSystemMode(true);
    setAppearance("light");
    expect(localStorage.getItem("orlenta.appearance")).toBe("light");
    expect(root().getAttribute("data-theme")).toBe("light");
    expect(root().classList.contains("dark")).toBe(false);
    setAppearance("system");
    expect(localStorage.getItem("orlenta.appearance")).toBeNull();
    expect(root().getAttribute("data-theme")).toBe("dark");
    expect(root().classList.contains("dark")).toBe(true);
  });

  it("still applies the choice when storage cannot be written", async () => {
    const { setAppearance } = await freshModule();
    installSystemMode(true);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    setAppearance("light");
    expect(root().getAttribute("data-theme")).toBe("light");
  });

  it("follows the system only while the stored mode is system", async () => {
    const { initAppearance, setAppearance } = await freshModule();
    const system = installSystemMode(true);
    initAppearance();
    expect(root().getAttribute("data-theme")).toBe("dark");
    system.set(false);
    expect(root().getAttribute("data-theme")).toBe("light");
    setAppearance("dark");
    system.set(true);
    system.set(false);
    expect(root().getAttribute("data-theme")).toBe("dark");
  });

  it("keeps a locked window dark whatever the system does", async () => {
    const { initAppearance, lockDarkPalette } = await freshModule();
    const system = installSystemMode(false);
    initAppearance();
    lockDarkPalette();
    expect(root().getAttribute("data-theme")).toBe("dark");
    system.set(true);
    system.set(false);
    expect(root().getAttribute("data-theme")).toBe("dark");
    expect(root().classList.contains("dark")).toBe(true);
  });
});
