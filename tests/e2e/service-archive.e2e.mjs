// A service carried out and back in as a ".ols" archive through the two buttons of the services
// screen: the native save and open dialogs are answered by typing a path, as a person would, and
// each action ends with its notice.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { inPage, tmp } from "./program.mjs";
import { browser, button, call, closeAll, closeButton, focusDialog, openDriver, quit, reportFile, screenshots, shot, start } from "./console.mjs";
import { solidPng } from "./png.mjs";

const reportPath = reportFile("service-archive");
const files = path.join(tmp, "archivos");
const archive = path.join(files, "culto-archivo.ols");

screenshots({ prefix: "service-archive-" });

// Answers the native file dialog of that title by typing the whole path into it.
function answerFileDialog(title, file, { save }) {
  focusDialog(title, { searchTimeout: 0, focusTimeout: 0 });
  execFileSync("sleep", ["0.5"]);
  execFileSync("xdotool", ["key", "--clearmodifiers", save ? "ctrl+a" : "ctrl+l"]);
  execFileSync("xdotool", ["type", "--clearmodifiers", "--delay", "15", file]);
  execFileSync("sleep", ["0.3"]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "Return"]);
}

const noticeText = () =>
  browser.execute(() => Array.from(document.querySelectorAll('[role="status"]')).map((e) => e.textContent.trim()).find((t) => /Exportado|importado/.test(t)) ?? null);

async function before() {
  await openDriver();
  mkdirSync(files, { recursive: true });
  writeFileSync(path.join(files, "portada.png"), solidPng(320, 180, [90, 90, 90]));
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
  expectEqual(await quit(closeButton('header button[aria-label="Cerrar"]', { clickable: false })), "0", "exit code");
});

await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/service-archive.e2e.mjs" });
