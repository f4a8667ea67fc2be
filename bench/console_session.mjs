// What the console benchmarks share: the console with a seeded service open in the main window,
// an output page in a second window, and the processes of the program.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { waitFor } from "../tests/e2e/harness.mjs";
import { inPage, windowsByKind } from "../tests/e2e/program.mjs";

// Seeds the library with `seed` (run in the page), reloads, and opens the last service; returns
// the window handles by kind.
export async function openConsole(browser, seed) {
  const windows = await waitFor(async () => {
    const found = await windowsByKind(browser);
    return found.main ? found : null;
  }, "the main window");
  await browser.switchToWindow(windows.main);
  await waitFor(() => browser.execute(() => document.visibilityState === "visible"), "the main window on screen", 20000);
  await browser.setWindowRect(0, 0, 1280, 800).catch(() => {});
  await seed();
  await browser.execute(() => location.reload());
  const offer = await browser.$('section[aria-label="Último servicio"]');
  await offer.waitForDisplayed({ timeout: 30000 });
  await (await offer.$("button=Abrir")).click();
  await waitFor(() => browser.execute(() => !!document.querySelector('button[aria-label="Coro 1 (2)"]')), "the song's slides");
  return windows;
}

// Opens a second window beside the console and turns it into an output page; leaves it current
// and returns its handle.
export async function openOutputPage(browser) {
  await inPage(browser, (shell) => shell.invoke("open_about", {}));
  const handle = await waitFor(async () => (await windowsByKind(browser)).about, "a second window");
  await browser.switchToWindow(handle);
  await browser.setWindowRect(1280, 0, 640, 385).catch(() => {});
  await browser.url("orlenta://app/index.html?window=output");
  await waitFor(() => browser.execute(() => document.querySelector("canvas[aria-label='Salida']")?.width > 1), "the output canvas");
  return handle;
}

// Clicks a slide card to cue it, then TAKE; returns the TAKE's wall-clock time.
export function takeSlide(browser, label) {
  return browser.execute((name) => {
    document.querySelector(`button[aria-label="${name}"]`).click();
    const at = performance.timeOrigin + performance.now();
    document.querySelector('button[title="Enviar Preview a Live (Enter)"]').click();
    return at;
  }, label);
}

// The pids of the program (`binary`) and of every process it started (the web processes).
export function programProcesses(binary) {
  const parents = new Map();
  const ours = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
      if (readlinkSync(`/proc/${entry}/exe`) === binary) ours.push(Number(entry));
    } catch {
      // The process ended or is not ours to read.
    }
  }
  const within = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) if (ours.includes(p)) return true;
    return false;
  };
  return [...parents.keys()].filter(within);
}
