export type AppearanceMode = "dark" | "light" | "system";
export type ResolvedAppearance = "dark" | "light";

const STORAGE_KEY = "orlenta.appearance";
const DARK_QUERY = "(prefers-color-scheme: dark)";

export function getAppearance(): AppearanceMode {
  try {
    const stored = window.localStorage.getItem(STORAGE_KEY);
    return stored === "light" || stored === "dark" ? stored : "system";
  } catch {
    return "system";
  }
}

export function resolveAppearance(mode: AppearanceMode): ResolvedAppearance {
  if (mode !== "system") return mode;
  return window.matchMedia?.(DARK_QUERY).matches ? "dark" : "light";
}

export function applyAppearance(mode: AppearanceMode = getAppearance()): void {
  const resolved = resolveAppearance(mode);
  const root = document.documentElement;
  root.setAttribute("data-theme", resolved);
  root.classList.toggle("dark", resolved === "dark");
}

export function setAppearance(mode: AppearanceMode): void {
  try {
    if (mode === "system") window.localStorage.removeItem(STORAGE_KEY);
    else window.localStorage.setItem(STORAGE_KEY, mode);
  } catch {
    // The choice still applies to this page; it is lost at the next start.
  }
  applyAppearance(mode);
}

// Windows that always look dark (splash, identify, about) ignore later changes of the system mode.
let lockedDark = false;

export function lockDarkPalette(): void {
  lockedDark = true;
  document.documentElement.setAttribute("data-theme", "dark");
  document.documentElement.classList.add("dark");
}

export function initAppearance(): void {
  applyAppearance();
  const query = window.matchMedia?.(DARK_QUERY);
  query?.addEventListener("change", () => {
    if (!lockedDark && getAppearance() === "system") applyAppearance("system");
  });
}
