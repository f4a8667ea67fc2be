// The open service as an operator meets it in the live view: the order panel with numbered,
// resolved rows and the save status, an edit that autosaves, undo and redo, and the edit kept
// across a restart. Screenshots go to $ORLENTA_E2E_SHOTS.
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { inPage } from "./program.mjs";
import { ORDER_PANEL, browser, closeAll, openDriver, quit, reportFile, shot, start as startProgram } from "./console.mjs";

const reportPath = reportFile("services");

const start = () => startProgram({ ready: ORDER_PANEL, what: "the order panel" });

// The order panel as text: each row's text, the save status line and the header's buttons.
function panel() {
  return browser.execute(() => {
    const section = document.querySelector('section[aria-label="Orden del servicio"]');
    const status = section?.querySelector('[role="status"]');
    const button = (name) => document.querySelector(`button[aria-label="${name}"]`);
    return {
      rows: Array.from(section?.querySelectorAll("ol > li") ?? []).map((li) =>
        Array.from(li.querySelectorAll("*"))
          .filter((element) => element.childElementCount === 0 && element.textContent.trim() !== "")
          .map((element) => element.textContent.trim())
          .join(" "),
      ),
      status: status ? status.textContent : null,
      undo: button("Deshacer") ? !button("Deshacer").disabled : null,
      redo: button("Rehacer") ? !button("Rehacer").disabled : null,
      footer: document.querySelector("footer")?.textContent ?? "",
      grid: document.querySelector('section[aria-label="Diapositivas"] h2')?.textContent ?? null,
    };
  });
}

async function rowsAre(expected, what) {
  return waitFor(async () => {
    const now = await panel();
    return JSON.stringify(now.rows) === JSON.stringify(expected) ? now : null;
  }, what).catch(async (error) => {
    throw new Error(`${error.message}; rows: ${JSON.stringify((await panel()).rows)}`);
  });
}

async function statusIs(text) {
  return waitFor(async () => (await panel()).status === text, `the save status «${text}»`);
}

const LYRICS_1 = "[Estrofa 1]\nCristo vive, ya no hay muerte\n---\nCristo vive, resucitó\n\n[Coro]\nAleluya, aleluya";
const LYRICS_2 = "[Estrofa 1]\nSublime gracia del Señor\n\n[Estrofa 2]\nQue un infeliz salvó";

const OPENED = [
  "Alabanza ✕",
  "1 Cristo vive Marcos Witt · 3 diap. ✕",
  "2 Sublime gracia John Newton · 2 diap. ✕",
  "3 Inicio 5 min · 1 diap. ✕",
];
const EDITED = [OPENED[0], OPENED[1], "2 Inicio 5 min · 1 diap. ✕"];

test("a service made in the library is offered at the next start and opens with numbered, resolved rows", async () => {
  await start();
  const seeded = await inPage(browser, async (shell, one, two) => {
    const song = (title, author, lyrics) => ({
      title, altTitle: null, authors: [author], copyright: null, ccli: null, key: null, bpm: null, tags: [], notes: null, lyrics, verseOrder: [],
    });
    const first = await shell.invoke("save_song", { id: null, input: song("Cristo vive", "Marcos Witt", one) });
    const second = await shell.invoke("save_song", { id: null, input: song("Sublime gracia", "John Newton", two) });
    const service = await shell.invoke("create_service", { input: { name: "Culto del domingo", date: "2026-12-20", defaultTheme: null, notes: null } });
    const items = [
      { uid: "h-1", payload: { kind: "header", title: "Alabanza" }, overrides: {} },
      { uid: "s-1", payload: { kind: "song", songId: first }, overrides: {} },
      { uid: "s-2", payload: { kind: "song", songId: second }, overrides: {} },
      { uid: "c-1", payload: { kind: "countdown", title: "Inicio", message: "Comenzamos en", target: { mode: "duration", minutes: 5 } }, overrides: {} },
    ];
    await shell.invoke("save_service", { id: service.meta.id, input: { name: "Culto del domingo", date: "2026-12-20", defaultTheme: null, notes: null }, items });
    return service.meta.id;
  }, LYRICS_1, LYRICS_2);
  if (!seeded.ok) throw new Error(`seeding: ${seeded.message}`);
  expectEqual(await quit(), "0", "exit code");

  await start();
  const offer = await browser.$('section[aria-label="Último servicio"]');
  await offer.waitForDisplayed({ timeout: 15000 });
  expectEqual(await (await offer.$("p")).getText(), "Último servicio: Culto del domingo · 4 ítems", "offer");
  await shot("services-1-offer");
  await (await offer.$("button=Abrir")).click();
  const opened = await rowsAre(OPENED, "the resolved rows");
  expectEqual(opened.status, "\u00a0", "status of a service just opened");
  expectEqual([opened.undo, opened.redo], [false, false], "undo and redo enabled");
  expectEqual(opened.grid, "Cristo vive", "the first item with slides in the slide grid");
  if (!opened.footer.includes("Culto del domingo3 elementos · 6 diap.")) throw new Error(`footer: ${opened.footer}`);
  await shot("services-2-opened");
});

test("removing a row autosaves, and undo and redo step through it", async () => {
  const remove = await browser.$('button[aria-label="Quitar Sublime gracia"]');
  await (await browser.$("li*=Sublime gracia")).moveTo();
  await remove.waitForClickable({ timeout: 5000 });
  await remove.click();
  await rowsAre(EDITED, "the row to go");
  // The badge shows the unsaved change, then the autosave 800 ms later.
  const dirty = await panel();
  if (!["Cambios sin guardar…", "Guardando…", "Guardado"].includes(dirty.status)) throw new Error(`status: ${dirty.status}`);
  await statusIs("Guardado");
  await shot("services-3-saved");

  await (await browser.$("body")).click();
  await browser.keys(["Control", "z"]);
  await rowsAre(OPENED, "undo by Ctrl Z");
  expectEqual((await panel()).redo, true, "redo enabled");
  await statusIs("Guardado");
  await (await browser.$('button[aria-label="Rehacer"]')).click();
  await rowsAre(EDITED, "redo");
  await statusIs("Guardado");
  const stored = await inPage(browser, (shell) => shell.invoke("list_services", {}));
  expectEqual(stored.value.map((s) => [s.name, s.itemCount]), [["Culto del domingo", 3]], "stored services");
  expectEqual(await quit(), "0", "exit code");
});

test("after a restart the same service opens with the edit kept", async () => {
  await start();
  const offer = await browser.$('section[aria-label="Último servicio"]');
  await offer.waitForDisplayed({ timeout: 15000 });
  expectEqual(await (await offer.$("p")).getText(), "Último servicio: Culto del domingo · 3 ítems", "offer");
  await (await offer.$("button=Abrir")).click();
  await rowsAre(EDITED, "the edited rows");
  await shot("services-4-restart");
  expectEqual(await quit(), "0", "exit code");
});

const ok = await runAll(reportPath, { before: openDriver, after: closeAll, file: "tests/e2e/services.e2e.mjs" });
process.exit(ok ? 0 : 1);
