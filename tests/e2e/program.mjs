// Starting the real program through WebKitWebDriver, and talking to its pages.
import { spawn } from "node:child_process";
import { existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import net from "node:net";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { waitFor } from "./harness.mjs";

export const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
export const tmp = process.env.ORLENTA_E2E_TMP;
const require = createRequire(path.join(root, "web/package.json"));
const { remote } = await import(pathToFileURL(require.resolve("webdriverio")).href);

// The shared test files: the folder the build was configured with, else the one beside the checkout.
export function testdataDir() {
  if (process.env.ORLENTA_TESTDATA_DIR) return process.env.ORLENTA_TESTDATA_DIR;
  const cache = path.join(root, "build/CMakeCache.txt");
  const line = existsSync(cache) ? readFileSync(cache, "utf8").match(/^ORLENTA_TESTDATA_DIR:PATH=(.*)$/m) : null;
  return line ? line[1] : path.resolve(root, "../shared/testdata");
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

// One WebKitWebDriver for the whole file; each session starts the program once.
export async function startDriver() {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: ["ignore", "inherit", "inherit"] });
  await waitFor(
    () => new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => { socket.end(); resolve(true); });
      socket.on("error", () => resolve(false));
    }),
    "WebKitWebDriver",
  );
  return { port, stop: () => driver.kill() };
}

function quoted(value) {
  return `'${String(value).replaceAll("'", `'\\''`)}'`;
}

// Starts the program with `--automation` and the given extra environment (see launch.sh).
export async function openSession(port, env = {}) {
  writeFileSync(path.join(tmp, "launch.env"), Object.entries(env).map(([k, v]) => `${k}=${quoted(v)}\n`).join(""));
  rmSync(path.join(tmp, "exit-code"), { force: true });
  return remote({
    hostname: "127.0.0.1",
    port,
    logLevel: "warn",
    connectionRetryCount: 0,
    capabilities: {
      "wdio:enforceWebDriverClassic": true,
      "webkitgtk:browserOptions": { binary: path.join(here, "launch.sh"), args: ["--automation"] },
    },
  });
}

// The program's exit code once it has ended.
export async function exitCode(timeoutMs = 15000) {
  const file = path.join(tmp, "exit-code");
  await waitFor(() => existsSync(file), "the program to end", timeoutMs);
  return readFileSync(file, "utf8").trim();
}

// Runs a function in the current page, with the page's shell interface, and returns
// {ok, value} or {ok: false, message}.
export async function inPage(browser, fn, ...args) {
  return browser.executeAsync(
    `const done = arguments[arguments.length - 1];
     const shell = window.__orlentaTest;
     Promise.resolve((${fn})(shell, ...Array.from(arguments).slice(0, -1)))
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, message: String(error) }));`,
    ...args,
  );
}

// Window handles by the page's window kind (splash, main, about, …), for the windows open now.
export async function windowsByKind(browser) {
  const found = {};
  for (const handle of await browser.getWindowHandles()) {
    if (!(await browser.switchToWindow(handle).then(() => true, () => false))) continue;
    const url = await browser.getUrl().catch(() => "");
    const kind = /[?&]window=([a-z]+)/.exec(url)?.[1];
    if (kind) found[kind] = handle;
  }
  return found;
}

// WebDriver's screenshot waits for the page's next update, and a still page (drawn without
// compositing) asks for none: keep animation frames coming for `ms` before taking one.
export async function keepPainting(browser, ms) {
  await browser.execute((until) => {
    const end = performance.now() + until;
    const step = () => performance.now() < end && requestAnimationFrame(step);
    requestAnimationFrame(step);
  }, ms);
}
