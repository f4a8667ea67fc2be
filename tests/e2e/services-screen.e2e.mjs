// The services screen as an operator uses it: a new service, three songs through "Agregar
// canciones", a reorder by dragging, a note through the item editor, the service found in the
// list after a restart, a copy made from it as a template for another date, the copy deleted
// after confirming in the native dialog, and a section added and dragged first. Screenshots go to
// $ORLENTA_E2E_SHOTS.
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { inPage } from "./program.mjs";
import { browser, button, closeAll, confirmNativeDialog, openDriver, openView, quit, reportFile, shot, start } from "./console.mjs";

const reportPath = reportFile("services-screen");

async function openServicesView() {
  await openView("Servicios");
  await browser.$("button=+ Nuevo servicio").waitForDisplayed({ timeout: 10000 });
}

// Sets a field as typing would, through the value setter React listens behind.
function setField(selector, value) {
  return browser.execute(
    (sel, text) => {
      const element = document.querySelector(sel);
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
      setter.call(element, text);
      element.dispatchEvent(new Event("input", { bubbles: true }));
    },
    selector,
    value,
  );
}

// The screen as text: the recent list and the editor's item rows.
function screenText() {
  return browser.execute(() => {
    const leaves = (element) =>
      Array.from(element.querySelectorAll("*"))
        .filter((e) => e.childElementCount === 0 && e.textContent.trim() !== "")
        .map((e) => e.textContent.trim())
        .join(" ");
    const list = (label) => Array.from(document.querySelectorAll(`main ol[aria-label="${label}"] > li, main ul[aria-label="${label}"] > li`)).map(leaves);
    const rows = Array.from(document.querySelectorAll('main ol[aria-label="Orden del servicio"] > li'));
    return {
      recent: list("Recientes").map((row) => row.replace(/ Plantilla ✕$/, "")),
      order: rows.map((li) => `${li.children[1].textContent} ${li.querySelector("div > p").textContent}`),
      details: rows.map((li) => li.querySelector("div").textContent),
      name: document.querySelector('input[aria-label="Nombre del servicio"]')?.value ?? null,
      status: document.querySelector('main [role="status"][aria-live="polite"]')?.textContent ?? null,
      current: document.querySelector('ul[aria-label="Recientes"] button[aria-current="true"]')?.textContent ?? null,
    };
  });
}

async function screenIs(check, what) {
  return waitFor(async () => {
    const now = await screenText();
    return check(now) ? now : null;
  }, what).catch(async (error) => {
    throw new Error(`${error.message}; screen: ${JSON.stringify(await screenText())}`);
  });
}

// Drags row `from` of the service's item list onto row `to` with the page's own drag events:
// WebDriver's pointer actions move the mouse but start no HTML drag and drop in WebKitGTK.
function dragRow(from, to) {
  return browser.execute(
    (a, b) => {
      const rows = document.querySelectorAll('main ol[aria-label="Orden del servicio"] > li');
      const data = new DataTransfer();
      const fire = (element, type) => element.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
      fire(rows[a], "dragstart");
      fire(rows[b], "dragover");
      fire(rows[b], "drop");
      fire(rows[a], "dragend");
    },
    from,
    to,
  );
}

const song = (title, author) => ({
  title, altTitle: null, authors: [author], copyright: null, ccli: null, key: null, bpm: null, tags: [], notes: null,
  lyrics: `[Estrofa 1]\n${title}, primera línea\n\n[Coro]\n${title}, coro`, verseOrder: [],
});

const NAME = "Culto de Navidad";
const ROWS = (a, b, c) => [a, b, c].map((title, i) => `${i + 1} ${title}`);

test("a new service gets three songs through «Agregar canciones», a reorder by dragging and a note", async () => {
  await start();
  const seeded = await inPage(browser, async (shell, songs) => {
    for (const input of songs) await shell.invoke("save_song", { id: null, input });
    return true;
  }, [song("Cristo vive", "Marcos Witt"), song("Sublime gracia", "John Newton"), song("Santo, santo, santo", "Reginald Heber")]);
  if (!seeded.ok) throw new Error(`seeding: ${seeded.message}`);
  await openServicesView();
  await screenIs((s) => s.name === null, "the empty editor");
  await shot("screen-1-empty");

  await (await button("+ Nuevo servicio")).click();
  const form = await browser.$('div[role="dialog"]');
  await form.waitForDisplayed({ timeout: 5000 });
  const proposed = await browser.execute(() => document.querySelector('div[role="dialog"] input:not([type])').value);
  if (!/^Servicio [a-záéíóúñ]+ \d{1,2} de [a-z]+$/.test(proposed)) throw new Error(`proposed name: ${proposed}`);
  await setField('div[role="dialog"] input[type="date"]', "2026-12-20");
  expectEqual(await browser.execute(() => document.querySelector('div[role="dialog"] input:not([type])').value), "Servicio domingo 20 de diciembre", "name after the date");
  await setField('div[role="dialog"] input:not([type])', NAME);
  await shot("screen-2-new-form");
  await (await button("Crear", form)).click();
  await screenIs((s) => s.name === NAME && s.current?.startsWith(NAME), "the new service open");

  await (await button("+ Canción…")).click();
  const dialog = await browser.$('div[role="dialog"]');
  await dialog.$("li*=Santo, santo, santo").waitForDisplayed({ timeout: 10000 });
  for (const title of ["Cristo vive", "Sublime gracia", "Santo, santo, santo"]) {
    const add = await (await dialog.$(`li*=${title}`)).$("button");
    await add.click();
    // A second press lands on the disabled "✓ En el servicio" and adds nothing.
    await add.click().catch(() => {});
    await waitFor(async () => (await add.getText()) === "✓ En el servicio", `«${title}» marked as added`);
  }
  await shot("screen-3-add-songs");
  await (await button("Listo", dialog)).click();
  const added = await screenIs((s) => s.order.length === 3 && !s.details.some((r) => r.includes("Cargando")), "three resolved rows");
  expectEqual(added.order, ROWS("Cristo vive", "Sublime gracia", "Santo, santo, santo"), "rows in order of adding");
  expectEqual(added.details[0], "Cristo viveMarcos Witt · 2 diap.", "a row's title and subtitle");

  await dragRow(0, 2);
  const moved = await screenIs((s) => s.order[2]?.startsWith("3 Cristo vive"), "Cristo vive dragged to the end");
  expectEqual(moved.order, ROWS("Sublime gracia", "Santo, santo, santo", "Cristo vive"), "rows after the drag");

  const row = await (await browser.$('main ol[aria-label="Orden del servicio"]')).$("li*=Sublime gracia");
  await (await button("Tema y nota", row)).click();
  const editor = await browser.$('div[role="dialog"]');
  await editor.waitForDisplayed({ timeout: 5000 });
  expectEqual(await (await editor.$("h2")).getText(), "Editar · Canción", "item editor title");
  await (await editor.$("textarea")).setValue("Pedir que se pongan de pie");
  await shot("screen-4-item-editor");
  await (await button("Guardar", editor)).click();
  await screenIs((s) => s.details[0]?.includes("· Nota: Pedir que se pongan de pie"), "the note on the row");
  await screenIs((s) => s.status === "Guardado", "the autosave");
  await shot("screen-5-edited");
  const stored = await inPage(browser, (shell) => shell.invoke("list_services", {}));
  expectEqual(stored.value.map((s) => [s.name, s.date, s.itemCount]), [[NAME, "2026-12-20", 3]], "stored services");
  expectEqual(await quit(), "0", "exit code");
});

test("after a restart the service is in the list; a template copy for another date opens with its items", async () => {
  await start();
  await openServicesView();
  const listed = await screenIs((s) => s.recent.length === 1, "the list");
  expectEqual(listed.recent, [`${NAME} 20 dic 2026 · 3 ítems`], "recent list");
  await (await browser.$(`button*=${NAME}`)).click();
  const reopened = await screenIs((s) => s.order.length === 3 && !s.details.some((r) => r.includes("Cargando")), "the reopened rows");
  expectEqual(reopened.details[0], "Sublime graciaJohn Newton · 2 diap. · Nota: Pedir que se pongan de pie", "the note kept");
  expectEqual(reopened.order, ROWS("Sublime gracia", "Santo, santo, santo", "Cristo vive"), "order kept");

  const source = await (await browser.$('ul[aria-label="Recientes"]')).$(`li*=${NAME}`);
  await source.moveTo();
  await (await button("Plantilla", source)).click();
  const form = await browser.$('div[role="dialog"]');
  expectEqual(await (await form.$("h2")).getText(), `Usar «${NAME}» como plantilla`, "template form title");
  expectEqual(await browser.execute(() => document.querySelector('div[role="dialog"] input:not([type])').value), `${NAME} (copia)`, "proposed name");
  await setField('div[role="dialog"] input[type="date"]', "2026-12-27");
  await (await button("Crear copia", form)).click();
  const copied = await screenIs((s) => s.name === `${NAME} (copia)` && s.order.length === 3 && !s.details.some((r) => r.includes("Cargando")), "the copy open");
  expectEqual(copied.order, ROWS("Sublime gracia", "Santo, santo, santo", "Cristo vive"), "the copy's items");
  expectEqual(copied.recent, [`${NAME} (copia) 27 dic 2026 · 3 ítems`, `${NAME} 20 dic 2026 · 3 ítems`], "recent list with the copy");
  await shot("screen-6-copy");
});

test("deleting the open copy asks first, then empties the editor and keeps the source", async () => {
  const copy = await (await browser.$('ul[aria-label="Recientes"]')).$(`li*=${NAME} (copia)`);
  await copy.moveTo();
  await shot("screen-7-row-actions");
  await (await copy.$(`button[aria-label="Eliminar ${NAME} (copia)"]`)).click();
  confirmNativeDialog("Eliminar servicio");
  const after = await screenIs((s) => s.recent.length === 1 && s.name === null, "the copy gone");
  expectEqual(after.recent, [`${NAME} 20 dic 2026 · 3 ítems`], "recent list after deleting");
  await shot("screen-8-deleted");
  const stored = await inPage(browser, (shell) => shell.invoke("list_services", {}));
  expectEqual(stored.value.map((s) => [s.name, s.itemCount]), [[NAME, 3]], "stored services");
});

test("a section added at the end and dragged to the top leads the service, unnumbered", async () => {
  await (await browser.$(`button*=${NAME}`)).click();
  await screenIs((s) => s.order.length === 3, "the source open");
  await (await button("+ Sección")).click();
  const editor = await browser.$('div[role="dialog"]');
  expectEqual(await (await editor.$("h2")).getText(), "Editar · Sección", "item editor title");
  await setField('div[role="dialog"] input[aria-label="Nombre de la sección"]', "Alabanza");
  await (await button("Guardar", editor)).click();
  await screenIs((s) => s.order.length === 4 && s.details[3] === "AlabanzaSección", "the section at the end");
  await dragRow(3, 0);
  const led = await screenIs((s) => s.details[0] === "AlabanzaSección", "the section first");
  expectEqual(led.order, [" Alabanza", ...ROWS("Sublime gracia", "Santo, santo, santo", "Cristo vive")], "numbers past the section");
  await screenIs((s) => s.status === "Guardado", "the autosave");
  await shot("screen-9-section");

  await (await button("+ Pasaje o lectura…")).click();
  const passage = await browser.$('div[role="dialog"]');
  expectEqual(await (await passage.$("h2")).getText(), "Agregar pasaje o lectura bíblica", "passage dialog title");
  await passage.$("h2=Aún no hay biblias").waitForDisplayed({ timeout: 5000 });
  await shot("screen-10-passage");
  await browser.keys("Escape");
  await waitFor(async () => !(await browser.$('div[role="dialog"]').isExisting()), "the passage dialog closed");
  expectEqual(await quit(), "0", "exit code");
});

const ok = await runAll(reportPath, { before: openDriver, after: closeAll, file: "tests/e2e/services-screen.e2e.mjs" });
process.exit(ok ? 0 : 1);
