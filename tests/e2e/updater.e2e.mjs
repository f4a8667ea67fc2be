// The update flow against a loopback HTTPS server with a test certificate authority and key:
// the start-up check downloads a signed package, and a tampered one is refused.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { randomBytes } from "node:crypto";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { openSession, root, startDriver, tmp, windowsByKind } from "./program.mjs";
import { makeSigningKey, startUpdateServer } from "./update-server.mjs";

const reportPath = process.argv[2] ?? path.join(root, "build/e2e-updater.json");
const shots = process.env.ORLENTA_E2E_SHOTS ?? path.join(tmp, "shots");

let driver;
let server;
let browser;
const key = makeSigningKey();

// A real package of the announced version (the updater reads its control data), about 3 MiB.
function buildPackage(version) {
  const dir = path.join(tmp, `package-${version}`);
  mkdirSync(path.join(dir, "DEBIAN"), { recursive: true });
  mkdirSync(path.join(dir, "usr/share/orlenta-e2e"), { recursive: true });
  writeFileSync(path.join(dir, "DEBIAN/control"),
    `Package: orlenta\nVersion: ${version}\nArchitecture: all\nMaintainer: Pruebas <p@example.com>\nDescription: pruebas\n`);
  writeFileSync(path.join(dir, "usr/share/orlenta-e2e/relleno.bin"), randomBytes(3 * 1024 * 1024));
  const file = path.join(tmp, `orlenta-${version}.deb`);
  execFileSync("dpkg-deb", ["-Znone", "--root-owner-group", "--build", dir, file], { stdio: "ignore" });
  return readFileSync(file);
}
let pkg;

async function before() {
  pkg = buildPackage("1.0.1");
  driver = await startDriver();
  server = await startUpdateServer(path.join(tmp, "server"));
  server.put("orlenta.deb", pkg);
  const tampered = Buffer.from(pkg);
  tampered[1000] ^= 1;
  server.put("tampered.deb", tampered);
  const manifest = (file) => JSON.stringify({ version: "1.0.1", notes: "Pruebas", url: server.url(file), signature: key.signature(pkg) });
  server.put("latest.json", manifest("orlenta.deb"), "application/json");
  server.put("tampered.json", manifest("tampered.deb"), "application/json");
}

async function after() {
  if (browser) await browser.deleteSession().catch(() => {});
  server?.stop();
  driver?.stop();
}

// Starts the program against `manifest`, records every text of the title bar's update badge
// from the console's first moments, and gives the recorded texts once `done` holds for them.
async function badgeTexts(manifest, done) {
  if (browser) await browser.deleteSession().catch(() => {});
  browser = await openSession(driver.port, {
    ORLENTA_TEST_UPDATE_ENDPOINT: server.url(manifest),
    ORLENTA_TEST_UPDATE_PUBKEY: key.publicKey,
    ORLENTA_TEST_UPDATE_CA: server.ca,
  });
  const windows = await waitFor(async () => {
    const found = await windowsByKind(browser);
    return found.main ? found : null;
  }, "the main window");
  await browser.switchToWindow(windows.main);
  // The check starts 4 s after the console mounts; the recorder is in place long before.
  await waitFor(() => browser.execute(() => !!document.querySelector("header")), "the title bar");
  await browser.execute(() => {
    const header = document.querySelector("header");
    window.__badge = [];
    const note = () => {
      const badge = Array.from(header.querySelectorAll("span, button")).find((el) => /^(Descargando|v\d|Instalando|Error de actualización)/.test(el.textContent));
      const text = badge ? `${badge.textContent}${badge.title ? ` | ${badge.title}` : ""}` : null;
      if (text && window.__badge.at(-1) !== text) window.__badge.push(text);
    };
    new MutationObserver(note).observe(header, { childList: true, subtree: true, characterData: true, attributes: true });
  });
  return waitFor(async () => {
    const seen = await browser.execute(() => window.__badge);
    return done(seen) ? seen : null;
  }, "the update badge", 30000);
}

test("a signed update downloads with its percentage and ends at lista · Reiniciar", async () => {
  const seen = await badgeTexts("latest.json", (texts) => texts.at(-1) === "v1.0.1 lista · Reiniciar");
  // Before the server's length arrives the badge counts bytes (0 B); then whole percentages.
  const amounts = seen.slice(0, -1).map((t) => /^Descargando v1\.0\.1 · (.+)$/.exec(t)?.[1]);
  const percents = amounts.filter((a) => /^\d+%$/.test(a ?? "")).map((a) => Number.parseInt(a, 10));
  const ok = amounts.every((a, i) => /^\d+%$/.test(a ?? "") || (i === 0 && a === "0 B")) &&
    percents.some((p) => p > 0 && p < 100) && percents.at(-1) === 100 && percents.every((p, i) => i === 0 || p >= percents[i - 1]);
  if (!ok) throw new Error(`badge texts: ${JSON.stringify(seen)}`);
  await browser.saveScreenshot(path.join(shots, "9-update-ready.png")).catch(() => {});
});

test("a tampered package ends in the failure text and is not installed", async () => {
  const seen = await badgeTexts("tampered.json", (texts) => texts.some((t) => t.startsWith("Error de actualización")));
  const failure = seen.find((t) => t.startsWith("Error de actualización"));
  if (!/^Error de actualización ✕ \| Descarga fallida: .+/.test(failure)) throw new Error(`badge texts: ${JSON.stringify(seen)}`);
  expectEqual(seen.some((t) => /lista|Instalando/.test(t)), false, "ready or installing");
  await browser.saveScreenshot(path.join(shots, "10-update-tampered.png")).catch(() => {});
});

const ok = await runAll(reportPath, { before, after, file: "tests/e2e/updater.e2e.mjs" });
process.exit(ok ? 0 : 1);
