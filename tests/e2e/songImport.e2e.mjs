// Song library import through its dialog in the real program: a folder of OpenLyrics files and a
// folder of RTF and text files are chosen in the native folder chooser, imported with chunked
// progress and a report, and then found by the song search; an OpenLP database is chosen as a
// file, with hostile lyrics and verses in lettered parts. The files are written here at run
// time (the shared OpenLyrics samples are added when that folder is present). Then the whole
// library is exported as OpenLyrics files into a folder chosen the same way.
// Screenshots go to $ORLENTA_E2E_SHOTS.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { root, tmp } from "./program.mjs";
import { ORDER_PANEL, browser, click, closeAll, focusDialog, openDriver, reportFile, shot, start, text } from "./console.mjs";

const reportPath = reportFile("songImport");
const samples = path.resolve(root, "../shared/testdata/openlyrics/songs");
const samplesBeside = path.resolve(root, "../../shared/testdata/openlyrics/songs");
const easyWorship = ["../shared/testdata", "../../shared/testdata"]
  .map((dir) => path.resolve(root, dir, "peer-samples/songs/easyworship/ew6"))
  .find((dir) => existsSync(dir));

// A button of the import dialog (the list behind it has an "Importar" button too).
async function clickInDialog(label) {
  const element = await (await browser.$('[role="dialog"]')).$(`button=${label}`);
  await element.waitForClickable({ timeout: 10000 });
  await element.click();
}

function openLyrics(title, words) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<song xmlns="http://openlyrics.info/namespace/2009/song" version="0.8">
  <properties><titles><title>${title}</title></titles><authors><author>Coro de prueba</author></authors></properties>
  <lyrics>
    <verse name="v1"><lines>${words}<br/>segunda línea</lines></verse>
    <verse name="c1"><lines>Coro de ${title}</lines></verse>
  </lyrics>
</song>
`;
}

// 60 songs of our own (three chunks), plus the shared samples when they are on this machine.
function writeOpenLyricsFolder() {
  const folder = path.join(tmp, "openlyrics");
  mkdirSync(folder, { recursive: true });
  // Enough songs for several chunks to outlast a render, with or without the shared samples.
  for (let i = 1; i <= 300; i++) writeFileSync(path.join(folder, `Himno ${String(i).padStart(3, "0")}.xml`), openLyrics(`Himno ${i}`, `Alabanza número ${i}`));
  const source = [samples, samplesBeside].find((dir) => existsSync(dir));
  if (source) for (const name of readdirSync(source)) copyFileSync(path.join(source, name), path.join(folder, name));
  return { folder, count: readdirSync(folder).length };
}

function writeTextFolder() {
  const folder = path.join(tmp, "textos");
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, "Cuán grande.rtf"), String.raw`{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Estrofa 1\par Se\'f1or mi Dios, al contemplar los cielos\par\par Coro\par Mi coraz\u243?n entona la canci\'f3n\par}`);
  writeFileSync(path.join(folder, "Sublime gracia.txt"), "Sublime gracia del Señor\r\nque a un pecador salvó\r\n\r\nFui ciego mas hoy veo yo");
  writeFileSync(path.join(folder, "Vacía.txt"), "   \n");
  return folder;
}

// Picks a folder in the native chooser titled `title`: the location field takes the path.
async function chooseFolder(title, folder) {
  await waitFor(() => {
    focusDialog(title);
    // Out of the recent files (where nothing can be chosen) into a folder, then the location field.
    execFileSync("xdotool", ["key", "alt+Home"], { timeout: 5000 });
    execFileSync("xdotool", ["key", "ctrl+l"], { timeout: 5000 });
    execFileSync("xdotool", ["type", "--delay", "5", `${folder}/`], { timeout: 20000 });
    execFileSync("xdotool", ["key", "Return"], { timeout: 5000 });
    execFileSync("sleep", ["0.5"]);
    execFileSync("xdotool", ["key", "alt+a"], { timeout: 5000 });
    return true;
  }, `the chooser «${title}»`);
}

// Picks a file in the native chooser titled `title`: the location field takes the path, and
// "_Abrir" is pressed until the chooser has gone.
async function chooseFile(title, file) {
  await waitFor(() => {
    focusDialog(title);
    execFileSync("xdotool", ["key", "alt+Home"], { timeout: 5000 });
    execFileSync("xdotool", ["key", "ctrl+l"], { timeout: 5000 });
    execFileSync("xdotool", ["type", "--delay", "5", file], { timeout: 20000 });
    return true;
  }, `the chooser «${title}»`);
  await waitFor(() => {
    try {
      execFileSync("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`, "windowfocus", "--sync", "key", "alt+a"], { timeout: 5000 });
      return false;
    } catch {
      return true;  // no such window left
    }
  }, `the chooser «${title}» to close`);
}

// Records every text the import's status line shows, so that short-lived progress is seen.
const watchStatus = () =>
  browser.execute(() => {
    window.__importStatus = [];
    const observer = new MutationObserver(() => {
      const status = document.querySelector('[role="dialog"] [role="status"] p, [role="status"] p');
      const value = status?.textContent;
      if (value && window.__importStatus.at(-1) !== value) window.__importStatus.push(value);
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });
  });
const seenStatus = () => browser.execute(() => window.__importStatus);

const figures = () =>
  browser.execute(() =>
    Object.fromEntries(
      ["Importadas", "Duplicadas (omitidas)", "Con error"].map((caption) => {
        const label = Array.from(document.querySelectorAll("div")).find((d) => d.textContent === caption && d.children.length === 0);
        return [caption, label ? Number(label.previousElementSibling?.textContent) : null];
      }),
    ),
  );

async function importFolder(folder, shotName) {
  await click("button=Importar");
  await waitFor(() => browser.execute(() => document.body.textContent.includes("Importar canciones")), "the import dialog");
  await clickInDialog("Elegir carpeta…");
  await chooseFolder("Carpeta de canciones", folder);
  await waitFor(async () => (await browser.execute(() => document.body.textContent)).includes(folder), "the chosen folder");
  await watchStatus();
  await clickInDialog("Importar");
  await (await browser.$("button=Listo")).waitForDisplayed({ timeout: 30000 });
  await shot(shotName);
}

async function searchFinds(words, title) {
  const search = await browser.$('input[aria-label="Buscar canciones"]');
  await search.setValue(words);
  await waitFor(async () => (await text('ul[aria-label="Canciones"]'))?.includes(title), `«${title}» found by «${words}»`);
}

test("a folder of OpenLyrics files is imported in chunks with a report, and its songs are found", async () => {
  const { folder, count } = writeOpenLyricsFolder();
  await importFolder(folder, "import-1-openlyrics");
  expectEqual(await figures(), { Importadas: count, "Duplicadas (omitidas)": 0, "Con error": 0 }, "report figures");
  const seen = await seenStatus();
  // Messages that arrive together render once, so not every chunk is seen; each one seen ends a chunk.
  const chunks = seen.map((line) => line.match(/^Importando (\d+) de (\d+)…$/)).filter(Boolean);
  if (seen[0] !== "Leyendo archivos…" || chunks.length === 0 || chunks.some(([, done, total]) => Number(total) !== count || (Number(done) % 25 !== 0 && Number(done) !== count)))
    throw new Error(`progress seen: ${JSON.stringify(seen)}`);
  await clickInDialog("Listo");
  await searchFinds("numero 42", "Himno 42");
  if (count > 300) await searchFinds("wretch", "Amazing Grace");
});

test("a folder of RTF and text files: the detected format, a failure listed, songs found", async () => {
  const folder = writeTextFolder();
  await click("button=Importar");
  await clickInDialog("Elegir carpeta…");
  await chooseFolder("Carpeta de canciones", folder);
  await waitFor(async () => (await browser.execute(() => document.body.textContent)).includes("EasyWorship / texto / RTF"), "the detected format");
  await watchStatus();
  await clickInDialog("Importar");
  await (await browser.$("button=Listo")).waitForDisplayed({ timeout: 30000 });
  await shot("import-2-text");
  expectEqual(await figures(), { Importadas: 2, "Duplicadas (omitidas)": 0, "Con error": 1 }, "report figures");
  expectEqual(await text('ul[aria-label="Canciones con error"]'), "Vacía — la canción no contiene letra", "failure list");
  const seen = await seenStatus();
  if (seen[0] !== "Leyendo archivos…") throw new Error(`progress seen: ${JSON.stringify(seen)}`);
  await clickInDialog("Listo");
  await searchFinds("corazon entona", "Cuán grande");
  await searchFinds("pecador", "Sublime gracia");
});

test("an EasyWorship 6 profile folder is detected and imported, the song without words listed", async () => {
  if (!easyWorship) return console.log("EasyWorship sample absent: nothing to check");
  await click("button=Importar");
  await clickInDialog("Elegir carpeta…");
  await chooseFolder("Carpeta de canciones", easyWorship);
  await waitFor(async () => (await browser.execute(() => document.body.textContent)).includes("EasyWorship / texto / RTF"), "the detected format");
  await clickInDialog("Importar");
  await (await browser.$("button=Listo")).waitForDisplayed({ timeout: 30000 });
  await shot("import-3-easyworship");
  expectEqual(await figures(), { Importadas: 3, "Duplicadas (omitidas)": 0, "Con error": 1 }, "report figures");
  expectEqual(await text('ul[aria-label="Canciones con error"]'), "A Heart Like Thine — sin letra en SongWords.db", "failure list");
  await clickInDialog("Listo");
  await searchFinds("gode gaver", "Vi pløjed og vi så'de");
});

// An OpenLP song database: one song with a long chord-like bracket, one whose bracket of digits
// makes it too long, and one whose verses are split into lettered parts.
function writeOpenLpDatabase() {
  const file = path.join(tmp, "openlp", "songs.sqlite");
  mkdirSync(path.dirname(file), { recursive: true });
  const verse = (type, label, text) => `<verse type="${type}" label="${label}"><![CDATA[${text}]]></verse>`;
  const lyrics = (verses) => `<?xml version='1.0' encoding='UTF-8'?><song version="1.0"><lyrics>${verses.join("")}</lyrics></song>`;
  const songs = [
    ["Acordes largos", lyrics([verse("v", "1", `[G]Gloria a Dios [C${"m".repeat(5000)}] en las alturas`)]), null],
    ["Cifras", lyrics([verse("v", "1", `[${"7".repeat(200000)}]`)]), null],
    ["Cuán grande es Él", lyrics([
      verse("v", "1a", "Señor mi Dios, al contemplar los cielos\nEl firmamento y las estrellas mil"),
      verse("v", "1b", "Al oír tu voz en los potentes truenos\nY ver brillar al sol en su cenit"),
      verse("c", "1", "Mi corazón entona la canción\nCuán grande es Él"),
      verse("v", "2a", "Al recorrer los montes y los valles\nY ver las bellas flores al pasar"),
      verse("v", "2b", "Al escuchar el canto de las aves\nY el murmurar del claro manantial"),
    ]), "V1a V1b C1 V2a V2b C1"],
  ];
  const script = `import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript("CREATE TABLE authors (id INTEGER PRIMARY KEY, display_name TEXT);"
                 "CREATE TABLE authors_songs (author_id INTEGER, song_id INTEGER);"
                 "CREATE TABLE songs (id INTEGER PRIMARY KEY, title TEXT, lyrics TEXT, verse_order TEXT);")
db.executemany("INSERT INTO songs (title, lyrics, verse_order) VALUES (?, ?, ?)", json.load(sys.stdin))
db.commit()`;
  execFileSync("python3", ["-c", script, file], { input: JSON.stringify(songs), timeout: 30000 });
  return file;
}

test("an OpenLP database with a huge bracket imports, and a verse in lettered parts is shown once per mention", async () => {
  const file = writeOpenLpDatabase();
  await click("button=Importar");
  await clickInDialog("Elegir archivo…");
  await chooseFile("Archivo de canciones", file);
  await waitFor(async () => (await browser.execute(() => document.body.textContent)).includes("Formato detectado: OpenLP"), "the detected format");
  await clickInDialog("Importar");
  await (await browser.$("button=Listo")).waitForDisplayed({ timeout: 30000 });
  await shot("import-4-openlp");
  expectEqual(await figures(), { Importadas: 2, "Duplicadas (omitidas)": 0, "Con error": 1 }, "report figures");
  expectEqual(await text('ul[aria-label="Canciones con error"]'), "Cifras — La letra admite hasta 50000 caracteres", "failure list");
  await clickInDialog("Listo");
  await searchFinds("contemplar los cielos", "Cuán grande es Él");
  await click(await (await browser.$('ul[aria-label="Canciones"]')).$("p=Cuán grande es Él"));
  const chips = () => browser.execute(() => Array.from(document.querySelectorAll('[aria-label="Orden de proyección"] [role="listitem"] .font-mono'), (chip) => chip.textContent));
  await waitFor(async () => (await chips()).length > 0, "the projection order");
  await shot("import-5-lettered-parts");
  expectEqual(await chips(), ["v1", "c1", "v2", "c1"], "projection order shown");
  await searchFinds("alturas", "Acordes largos");
});

test("the whole library is exported as OpenLyrics files with a notice", async () => {
  const folder = path.join(tmp, "exportadas");
  mkdirSync(folder, { recursive: true });
  await click('button[title="Exportar toda la biblioteca como OpenLyrics XML"]');
  await chooseFolder("Carpeta de destino", folder);
  const notice = await waitFor(async () => {
    const line = await text('[role="status"]');
    return line?.startsWith("Exportadas ") ? line : null;
  }, "the export notice");
  await shot("export-1-library");
  const files = readdirSync(folder).filter((name) => name.endsWith(".xml"));
  expectEqual(notice, `Exportadas ${files.length} canciones a ${folder}`, "notice");
  if (!files.includes("Himno 42.xml") || !files.includes("Cuán grande.xml")) throw new Error(`files: ${files.slice(0, 10).join(", ")}…`);
});

async function before() {
  await openDriver();
  await start({ ready: ORDER_PANEL, what: "the live view" });
  await click("button=Canciones");
}

const ok = await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/songImport.e2e.mjs" });
process.exit(ok ? 0 : 1);
