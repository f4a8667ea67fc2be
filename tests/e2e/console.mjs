// The real program's console as the end-to-end files drive it: one WebKitWebDriver per file, one
// program session at a time, and the helpers they share. `browser` and `windows` are the current
// session's (live bindings: they change as sessions start and end).
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { waitFor } from "./harness.mjs";
import { exitCode, inPage, openSession, root, startDriver, tmp, windowsByKind } from "./program.mjs";

export let driver;
export let browser;
export let windows = {};

export const NAVIGATION = 'nav[aria-label="Navegación principal"]';
export const ORDER_PANEL = 'section[aria-label="Orden del servicio"]';
export const shots = process.env.ORLENTA_E2E_SHOTS ?? path.join(tmp, "shots");

// Where the file writes its report: the runner's argument, else build/e2e-<name>.json.
export function reportFile(name) {
  return process.argv[2] ?? path.join(root, `build/e2e-${name}.json`);
}

export async function openDriver() {
  driver = await startDriver();
}

export async function closeAll() {
  if (browser) await browser.deleteSession().catch(() => {});
  driver?.stop();
}

// Starts the program (ending the session before, if any) and waits for its main window.
export async function launch(env = {}) {
  if (browser) await browser.deleteSession().catch(() => {});
  browser = await openSession(driver.port, env);
  windows = await waitFor(async () => {
    const found = await windowsByKind(browser);
    return found.main ? found : null;
  }, "the main window");
}

// Switches to the main window, waits for it on screen, then for `ready` (a selector) in it.
export async function showMain(ready = NAVIGATION, what = "the console") {
  await browser.switchToWindow(windows.main);
  await waitFor(() => browser.execute(() => document.visibilityState === "visible"), "the main window on screen", 20000);
  if (ready) await waitFor(() => browser.execute((selector) => !!document.querySelector(selector), ready), what);
}

export async function start({ env, ready, what } = {}) {
  await launch(env);
  await showMain(ready, what);
}

// Waits until the main window is on screen and `check` holds in it (by default: the console).
export async function toConsole(check = () => document.visibilityState === "visible" && !!document.querySelector('nav[aria-label="Navegación principal"]')) {
  await waitFor(async () => {
    await browser.switchToWindow(windows.main);
    return browser.execute(check);
  }, "the console", 20000);
}

export async function endSession() {
  await browser.deleteSession().catch(() => {});
  browser = null;
}

// Presses the close button of the main window (waiting until it can be pressed, unless told not to).
export function closeButton(selector = 'header button[aria-label="Cerrar"]', { clickable = true } = {}) {
  return async () => {
    const close = await browser.$(selector);
    if (clickable) await close.waitForClickable({ timeout: 5000 });
    await close.click().catch(() => {});
  };
}

// Closes the program from its main window and returns its exit code.
export async function quit(close = closeButton()) {
  await browser.switchToWindow(windows.main);
  await close();
  const code = await exitCode();
  await endSession();
  return code;
}

let shotOptions = { prefix: "", settleMs: 0 };
// How this file's screenshots are named, and how long the page settles before each.
export function screenshots(options) {
  shotOptions = { ...shotOptions, ...options };
}

export async function shot(name) {
  if (shotOptions.settleMs) await browser.pause(shotOptions.settleMs);
  mkdirSync(shots, { recursive: true });
  await browser
    .saveScreenshot(path.join(shots, `${shotOptions.prefix}${name}.png`))
    .catch((error) => console.log(`screenshot ${name}: ${error.message}`));
}

// Runs a function in the current page (see program.mjs's inPage).
export function inCurrentPage(fn, ...args) {
  return inPage(browser, fn, ...args);
}

// A command through the page's shell; throws its message when it fails.
export async function call(command, args = {}) {
  const answer = await inPage(browser, (shell, c, a) => shell.invoke(c, a), command, args);
  if (!answer.ok) throw new Error(`${command}: ${answer.message}`);
  return answer.value;
}

export const text = (selector) => browser.execute((s) => document.querySelector(s)?.textContent ?? null, selector);

// A button by its text, once it can be pressed.
export async function button(text, scope = browser, timeout = 10000) {
  const found = await scope.$(`button=${text}`);
  await found.waitForClickable({ timeout });
  return found;
}

// Presses the button with this text inside `within`.
export async function clickButton(text, within = "body", timeout = 5000) {
  const found = await (await browser.$(within)).$(`button=${text}`);
  await found.waitForClickable({ timeout });
  await found.click();
}

// Clicks an element (or the element a selector finds) once it can be clicked.
export async function click(selector) {
  const element = typeof selector === "string" ? await browser.$(selector) : selector;
  await element.waitForClickable({ timeout: 10000 });
  await element.click();
}

// Opens a view from the navigation rail by (part of) its label.
export async function openView(label) {
  const nav = await browser.$(NAVIGATION);
  await (await nav.$(`button*=${label}`)).click();
}

// Answers the native confirmation as a person would, with Enter on its default button.
export function confirmNativeDialog(title) {
  execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--name", `^${title}$`, "windowfocus", "--sync", "key", "Return"], { timeout: 15000 });
}

// Focuses the newest visible native window with this title and returns its id (a timeout of 0
// waits as long as it takes).
export function focusDialog(title, { searchTimeout = 15000, focusTimeout = 5000 } = {}) {
  const found = execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--name", `^${title}$`], { encoding: "utf8", timeout: searchTimeout }).trim().split("\n");
  const id = found.at(-1);
  execFileSync("xdotool", ["windowfocus", "--sync", id], { timeout: focusTimeout });
  return id;
}

// Waits until the native file chooser on screen, as the program sees it, passes `check`:
// {open, folder, entry (the focused entry's text), chosen (what its accept button would answer
// now), acceptable (whether that button takes a press), focus}. Keys are sent as a person sends
// them; this is only how a test knows the chooser has taken them in.
export function waitForChooser(check, what) {
  return waitFor(async () => {
    const state = await call("automation_file_chooser");
    return check(state) ? state : null;
  }, what);
}
