// The song library as an operator meets it: a song written in the editor with its projection
// order, found by a word of its lyrics typed without accents, edited, duplicated (with the
// duplicate warning), the copy deleted after the native confirmation, the unsaved-changes question
// on leaving, and Ctrl+K in the live view putting the song into a new service.
// Screenshots go to $ORLENTA_E2E_SHOTS.
import { execFileSync } from "node:child_process";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { exitCode, inPage } from "./program.mjs";
import { ORDER_PANEL, browser, click, closeAll, focusDialog, openDriver, reportFile, shot, start, text } from "./console.mjs";

const reportPath = reportFile("songs");

const TITLE = "Cuán grande es Él";
const LYRICS = [
  "[Estrofa 1]",
  "Señor mi Dios, al contemplar los cielos",
  "",
  "[Estrofa 2]",
  "Al recorrer los montes y los valles",
  "",
  "[Coro]",
  "Mi corazón entona la canción",
  "Cuán grande es Él",
].join("\n");

// Answers the native question whose window has this title: Return confirms, Escape declines.
async function answerDialog(title, key) {
  await waitFor(() => {
    focusDialog(title);
    execFileSync("xdotool", ["key", key], { timeout: 5000 });
    return true;
  }, `the question «${title}»`);
}

const chips = () =>
  browser.execute(() =>
    Array.from(document.querySelectorAll('[aria-label="Orden de proyección"] [role="listitem"] > span')).map((chip) => chip.textContent),
  );
const status = () => text('section[aria-label="Editor de canción"] header h2 + span');
const songs = async () => (await inPage(browser, (shell) => shell.invoke("list_songs", { query: { text: null, tag: null, sort: "title" } }))).value;

// The list row (or the order panel row) whose text holds `title`.
const rowOf = async (list, title) => (await browser.$(list)).$(`li*=${title}`);

async function statusIs(expected) {
  await waitFor(async () => (await status()) === expected, `the editor status «${expected}»`).catch(async (error) => {
    throw new Error(`${error.message}; status: ${await status()}`);
  });
}

test("a song written in the editor is saved once, with its projection order", async () => {
  await click("button=Canciones");
  await waitFor(() => browser.execute(() => document.body.textContent.includes("Tu biblioteca está vacía")), "the empty library");
  await shot("songs-1-empty");
  await click("button=+ Nueva");
  await (await browser.$('input[placeholder="Título *"]')).setValue(TITLE);
  await (await browser.$('input[placeholder="Autor(es), separados por coma"]')).setValue("Stuart K. Hine, ");
  // WebDriver types a line break as the Enter key.
  await (await browser.$('textarea[aria-label="Letra"]')).setValue(LYRICS.replaceAll("\n", "\uE007"));
  await waitFor(async () => JSON.stringify(await chips()) === '["v1","v2","c1"]', "the natural order chips");

  await click('button[aria-label="Quitar v2 del orden"]');
  await click("button=+ v2");
  await click("button=+ c1");
  expectEqual(await chips(), ["v1", "c1", "v2", "c1"], "order chips");
  await waitFor(() => browser.execute(() => /4 diapositivas/.test(document.body.textContent)), "the four-slide preview");
  // Two quick saves of a new song make one song.
  await browser.keys(["Control", "s"]);
  await browser.keys(["Control", "s"]);
  await statusIs("Guardada");
  const saved = await songs();
  expectEqual(saved.map((song) => [song.title, song.author]), [[TITLE, "Stuart K. Hine"]], "songs in the library");
  const stored = await inPage(browser, (shell, id) => shell.invoke("get_song_editable", { id }), saved[0].id);
  expectEqual(stored.value.verseOrder, ["v1", "c1", "v2", "c1"], "stored order");
  await waitFor(async () => (await text("section[aria-label='Editor de canción'] h2"))?.startsWith(TITLE), "the saved heading");
  await shot("songs-2-editor");
});

test("the list finds it by a word of its lyrics typed without accents; an edit saves", async () => {
  const search = await browser.$('input[aria-label="Buscar canciones"]');
  await search.setValue("corazon");
  const row = await rowOf('ul[aria-label="Canciones"]', TITLE);
  await row.waitForDisplayed({ timeout: 10000 });
  await waitFor(async () => (await text('ul[aria-label="Canciones"] mark'))?.toLowerCase() === "corazón", "the marked word");
  expectEqual(await text('main [aria-live="polite"]'), "1 canciones", "count line");
  await shot("songs-3-search");

  await (await browser.$('input[placeholder="Tono (G, Bb…)"]')).setValue("D");
  await waitFor(async () => (await text("section[aria-label='Editor de canción'] h2"))?.includes("sin guardar"), "the unsaved mark");
  await click("button=Guardar");
  await statusIs("Guardada");
  await waitFor(async () => (await songs())[0].key === "D", "the stored key");
});

test("duplicating opens the copy with the duplicate warning; deleting it asks first", async () => {
  await click("button=Duplicar");
  const warning = await browser.$("div*=Posible duplicado:");
  await warning.waitForDisplayed({ timeout: 10000 });
  if (!(await warning.getText()).includes(`${TITLE} (misma letra)`)) throw new Error(`warning: ${await warning.getText()}`);
  expectEqual((await songs()).length, 2, "songs after duplicating");
  await shot("songs-4-duplicate");

  await click("button=Eliminar");
  await answerDialog("Eliminar canción", "Escape");
  await new Promise((resolve) => setTimeout(resolve, 500));
  expectEqual((await songs()).length, 2, "songs after declining");
  await click("button=Eliminar");
  await answerDialog("Eliminar canción", "Return");
  await waitFor(async () => (await songs()).length === 1, "the copy to go");
  await (await browser.$("h2=Biblioteca de canciones")).waitForDisplayed({ timeout: 10000 });
});

test("leaving the songs view with unsaved edits asks first", async () => {
  await click(await (await rowOf('ul[aria-label="Canciones"]', TITLE)).$("button"));
  const title = await browser.$('input[placeholder="Título *"]');
  await waitFor(async () => (await title.getValue()) === TITLE, "the song in the editor");
  await title.addValue("!");
  await click("button=En vivo");
  await answerDialog("Cambios sin guardar", "Escape");
  await new Promise((resolve) => setTimeout(resolve, 300));
  expectEqual(await title.getValue(), `${TITLE}!`, "title kept after «Seguir editando»");
  await click("button=En vivo");
  await answerDialog("Cambios sin guardar", "Return");
  await waitFor(() => browser.execute(() => !!document.querySelector('[data-testid="live-view"]:not(.hidden)')), "the live view");
  expectEqual((await songs())[0].title, TITLE, "stored title unchanged");
});

test("Ctrl+K finds the song and Enter adds it to a new service, with the time shown", async () => {
  await (await browser.$("body")).click();
  await browser.keys(["Control", "k"]);
  const field = await browser.$("#quick-song-search");
  await waitFor(() => field.isFocused(), "the focused quick search");
  await browser.keys("grande");
  const line = await waitFor(async () => {
    const value = await browser.execute(() => document.querySelector('section[aria-label="Búsqueda rápida de canciones"] p.font-mono')?.textContent);
    return value && /^1 resultados · \d+\.\d ms$/.test(value) ? value : null;
  }, "the result line");
  console.log(`quick search: ${line}`);
  await shot("songs-5-quick-search");
  await browser.keys("Enter");
  await (await rowOf('section[aria-label="Orden del servicio"]', TITLE)).waitForDisplayed({ timeout: 10000 });
  await browser.keys("Escape");
  await waitFor(async () => (await field.getValue()) === "", "the cleared field");
  await shot("songs-6-added");
  await click('header button[aria-label="Cerrar"]');
  expectEqual(await exitCode(), "0", "exit code");
});

async function before() {
  await openDriver();
  await start({ ready: ORDER_PANEL, what: "the live view" });
}

const ok = await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/songs.e2e.mjs" });
process.exit(ok ? 0 : 1);
