// Themes and the church's branding in the real program: the built-in themes, and a logo picked
// from outside that lands in the church folder and is served back to the pages.
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { tmp } from "./program.mjs";
import { browser, closeAll, inCurrentPage as inPage, launch, openDriver, reportFile, windows } from "./console.mjs";
import { pngHeader } from "./png.mjs";

const reportPath = reportFile("branding");
const churchDir = path.join(tmp, "data/com.tamrisk.orlenta/church");

const invoke = (command, args = {}) => inPage((shell, c, a) => shell.invoke(c, a), command, args);

async function before() {
  await openDriver();
  await launch();
  await browser.switchToWindow(windows.main);
  // Commands answer once boot has opened the library.
  await waitFor(async () => (await invoke("list_themes")).ok, "the library", 20000);
}

test("list_themes shows the three built-in themes with the classic one as default", async () => {
  const answer = await invoke("list_themes");
  if (!answer.ok) throw new Error(answer.message);
  const { themes, defaultUuid } = answer.value;
  expectEqual(themes.map((t) => [t.uuid, t.name, t.builtin]), [
    ["builtin-contrast", "Alto contraste", true],
    ["builtin-classic", "Clásico oscuro", true],
    ["builtin-light", "Luz", true],
  ], "themes");
  expectEqual(defaultUuid, "builtin-classic", "default");
  expectEqual(themes[1].theme.background, { kind: "gradient", from: "#0B0B0B", to: "#1a1510", angle: 120 }, "classic background");
  const refused = await invoke("delete_theme", { id: themes[0].id });
  expectEqual(refused, { ok: false, message: "Los temas de fábrica no se pueden borrar" }, "built-in delete");
});

test("a PNG logo is copied into the church folder and get_church returns it", async () => {
  const picked = path.join(tmp, "Escudo.PNG");
  writeFileSync(picked, pngHeader(640, 320));
  const imported = await invoke("import_church_logo", { path: picked });
  if (!imported.ok) throw new Error(imported.message);
  const files = readdirSync(churchDir);
  expectEqual(files.length, 1, "files in church/");
  if (!/^logo-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.png$/.test(files[0])) throw new Error(`name ${files[0]}`);
  expectEqual(readFileSync(path.join(churchDir, files[0])).equals(readFileSync(picked)), true, "copy byte for byte");

  const church = await invoke("get_church");
  if (!church.ok) throw new Error(church.message);
  expectEqual(church.value.profile.logo, { file: files[0], width: 640, height: 320, format: "png" }, "logo");
  expectEqual(church.value.logoPath, path.join(churchDir, files[0]), "logo path");
});

test("an SVG logo replaces the PNG and is served under the asset scope without scripts", async () => {
  const picked = path.join(tmp, "marca.svg");
  writeFileSync(picked, '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 150"><rect width="300" height="150"/></svg>');
  const scripted = path.join(tmp, "malo.svg");
  writeFileSync(scripted, '<svg width="1" height="1"><ScRiPt>alert(1)</ScRiPt></svg>');
  expectEqual(await invoke("import_church_logo", { path: scripted }), { ok: false, message: "El SVG contiene scripts y no se admite" }, "scripted");
  // Nested entities: a 1 KB file that would keep the page's engine expanding text for good.
  const entities = path.join(tmp, "entidades.svg");
  let declarations = '<!ENTITY e0 "aaaaaaaaaa">';
  for (let i = 1; i <= 10; i++) declarations += `<!ENTITY e${i} "${`&e${i - 1};`.repeat(10)}">`;
  writeFileSync(entities, `<?xml version="1.0"?><!DOCTYPE svg [${declarations}]><svg width="100" height="100"><text>&e10;</text></svg>`);
  expectEqual(await invoke("import_church_logo", { path: entities }),
    { ok: false, message: "El SVG contiene una declaración DOCTYPE o ENTITY y no se admite" }, "entities");

  const imported = await invoke("import_church_logo", { path: picked });
  if (!imported.ok) throw new Error(imported.message);
  const { logoPath, profile } = imported.value;
  expectEqual([profile.logo.width, profile.logo.height, profile.logo.format], [300, 150, "svg"], "size");
  expectEqual(readdirSync(churchDir), [path.basename(logoPath)], "only the new file remains");

  const served = await inPage(async (_shell, file) => {
    const response = await fetch("asset://localhost/" + encodeURIComponent(file));
    return {
      status: response.status,
      type: response.headers.get("content-type"),
      policy: response.headers.get("content-security-policy"),
      body: await response.text(),
    };
  }, logoPath);
  if (!served.ok) throw new Error(served.message);
  expectEqual([served.value.status, served.value.type], [200, "image/svg+xml"], "answer");
  if (!/\bsandbox\b/.test(served.value.policy ?? "") || !/default-src 'none'/.test(served.value.policy ?? ""))
    throw new Error(`policy ${served.value.policy}`);
  if (!served.value.body.includes('width="300" height="150"')) throw new Error(`body ${served.value.body}`);

  // A logo stored before the check refused entities is never handed to the page again.
  writeFileSync(logoPath, readFileSync(entities));
  const hidden = await invoke("get_church");
  if (!hidden.ok) throw new Error(hidden.message);
  expectEqual([hidden.value.logoPath, hidden.value.profile.logo], [null, null], "stored entities hidden");

  const removed = await invoke("remove_church_logo");
  expectEqual([removed.value.logoPath, removed.value.profile.logo], [null, null], "removed");
  expectEqual(existsSync(logoPath), false, "file deleted");
});

const ok = await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/branding.e2e.mjs" });
process.exit(ok ? 0 : 1);
