// A service carried out and back in as a ".ols" archive through the two buttons of the services
// screen: the native save and open dialogs are answered by typing a path, as a person would, and
// each action ends with its notice.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { deflateSync } from "node:zlib";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { exitCode, inPage, openSession, root, startDriver, tmp, windowsByKind } from "./program.mjs";

const reportPath = process.argv[2] ?? path.join(root, "build/e2e-service-archive.json");
const shots = process.env.ORLENTA_E2E_SHOTS ?? path.join(tmp, "shots");
mkdirSync(shots, { recursive: true });
const files = path.join(tmp, "archivos");
const archive = path.join(files, "culto-archivo.ols");

let driver;
let browser;
let windows = {};

// A small PNG of one colour.
function png(width, height) {
  const table = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = table[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, 90)]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header), chunk("IDAT", pixels), chunk("IEND", Buffer.alloc(0))]);
}

async function shot(name) {
  await browser.saveScreenshot(path.join(shots, `service-archive-${name}.png`)).catch(() => {});
}

async function start() {
  browser = await openSession(driver.port);
  windows = await waitFor(async () => {
    const found = await windowsByKind(browser);
    return found.main ? found : null;
  }, "the main window");
  await browser.switchToWindow(windows.main);
  await waitFor(() => browser.execute(() => document.visibilityState === "visible"), "the main window on screen", 20000);
  await waitFor(() => browser.execute(() => !!document.querySelector('nav[aria-label="Navegación principal"]')), "the console");
}

async function call(command, args) {
  const answer = await inPage(browser, (shell, c, a) => shell.invoke(c, a), command, args);
  if (!answer.ok) throw new Error(`${command}: ${answer.message}`);
  return answer.value;
}

async function button(text) {
  const found = await browser.$(`button=${text}`);
  await found.waitForClickable({ timeout: 10000 });
  return found;
}

// Answers the native file dialog of that title by typing the whole path into it.
function answerFileDialog(title, file, { save }) {
  const found = execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--name", `^${title}$`], { encoding: "utf8" }).trim().split("\n");
  const id = found.at(-1);
  execFileSync("xdotool", ["windowfocus", "--sync", id]);
  execFileSync("sleep", ["0.5"]);
  execFileSync("xdotool", ["key", "--clearmodifiers", save ? "ctrl+a" : "ctrl+l"]);
  execFileSync("xdotool", ["type", "--clearmodifiers", "--delay", "15", file]);
  execFileSync("sleep", ["0.3"]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "Return"]);
}

const noticeText = () =>
  browser.execute(() => Array.from(document.querySelectorAll('[role="status"]')).map((e) => e.textContent.trim()).find((t) => /Exportado|importado/.test(t)) ?? null);

async function before() {
  driver = await startDriver();
  mkdirSync(files, { recursive: true });
  writeFileSync(path.join(files, "portada.png"), png(320, 180));
}

async function after() {
  if (browser) await browser.deleteSession().catch(() => {});
  driver?.stop();
}

test("Exportar .ols writes the archive through the save dialog and says what it carried", async () => {
  await start();
  const media = await inPage(
    browser,
    (shell, paths) => shell.invoke("import_media", { paths, folderId: null, onProgress: new shell.Channel(() => {}) }),
    [path.join(files, "portada.png")],
  );
  if (!media.ok) throw new Error(media.message);
  const mediaId = media.value.added[0].id;
  const service = await call("create_service", { input: { name: "Culto de archivo", date: null, defaultTheme: null, notes: null } });
  await call("save_service", {
    id: service.meta.id,
    input: { name: "Culto de archivo", date: null, defaultTheme: null, notes: null },
    items: [
      { uid: "h1", payload: { kind: "header", title: "Bienvenida" }, overrides: {} },
      { uid: "i1", payload: { kind: "image", mediaId }, overrides: {} },
    ],
  });
  const nav = await browser.$('nav[aria-label="Navegación principal"]');
  await (await nav.$("button*=Servicios")).click();
  await (await button("Importar .ols")).waitForDisplayed();
  await (await browser.$("button*=Culto de archivo")).click();
  await (await button("Exportar .ols")).click();
  answerFileDialog("Exportar servicio", archive, { save: true });
  await waitFor(noticeText, "the export notice", 20000);
  expectEqual(await noticeText(), "Exportado: 2 ítems, 0 canciones, 1 medios", "export notice");
  if (!existsSync(archive)) throw new Error(`no archive at ${archive}`);
  await shot("1-exported");
});

test("Importar .ols brings it back through the open dialog and opens the new service", async () => {
  await (await button("Importar .ols")).click();
  answerFileDialog("Archivo de servicio", archive, { save: false });
  const expected = "«Culto de archivo (importado)» importado · 0 canciones nuevas · 0 ya existían · 1 medios";
  await waitFor(async () => (await noticeText()) === expected, "the import notice", 20000).catch(async (error) => {
    throw new Error(`${error.message}: ${await noticeText()}`);
  });
  const name = await browser.$('input[aria-label="Nombre del servicio"]');
  expectEqual(await name.getValue(), "Culto de archivo (importado)", "opened service");
  const services = await call("list_services", {});
  expectEqual(services.length, 2, "services after the import");
  const media = await call("list_media", {});
  expectEqual(media.length, 1, "the medium is reused, not copied again");
  await shot("2-imported");
  await browser.switchToWindow(windows.main);
  const close = await browser.$('header button[aria-label="Cerrar"]');
  await close.click().catch(() => {});
  expectEqual(await exitCode(), "0", "exit code");
  await browser.deleteSession().catch(() => {});
  browser = null;
});

await runAll(reportPath, { before, after, file: "tests/e2e/service-archive.e2e.mjs" });
