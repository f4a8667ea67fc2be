// A Bible translation brought in from the zipped Reina-Valera 1909 through the same commands the
// translations dialog uses: the detection, the import with its progress and result, the verse
// found by reference afterwards, and a second import of the same code replacing the first.
// Skipped when the shared Bible files are absent.
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { exitCode, inPage, root } from "./program.mjs";
import { NAVIGATION, browser, call, driver, launch, openDriver, reportFile, windows } from "./console.mjs";

const reportPath = reportFile("bibles-import");
// The folder the build was configured with, else the one beside the checkout.
function testdataDir() {
  if (process.env.ORLENTA_TESTDATA_DIR) return process.env.ORLENTA_TESTDATA_DIR;
  const cache = path.join(root, "build/CMakeCache.txt");
  const line = existsSync(cache) ? readFileSync(cache, "utf8").match(/^ORLENTA_TESTDATA_DIR:PATH=(.*)$/m) : null;
  return line ? line[1] : path.resolve(root, "../shared/testdata");
}
const testdata = testdataDir();
const rv1909 = path.join(testdata, "bibles-full/rv1909.zefania.zip");

async function start() {
  await launch();
  await browser.switchToWindow(windows.main);
  await waitFor(() => browser.execute((selector) => !!document.querySelector(selector), NAVIGATION), "the console");
}

async function importBible(meta) {
  const answer = await inPage(
    browser,
    (shell, file, m) => {
      const seen = [];
      const channel = new shell.Channel((message) => seen.push(message));
      return shell.invoke("import_bible", { path: file, meta: m, onProgress: channel }).then((report) => ({ report, seen }));
    },
    rv1909,
    meta,
  );
  if (!answer.ok) throw new Error(`import_bible: ${answer.message}`);
  return answer.value;
}

async function after() {
  if (browser) {
    const close = await browser.$('button[aria-label="Cerrar"]').catch(() => null);
    await close?.click().catch(() => {});
    await exitCode().catch(() => {});
    await browser.deleteSession().catch(() => {});
  }
  driver?.stop();
}

const present = existsSync(rv1909);
if (!present) console.log(`skipped: ${rv1909} absent`);

test("the zipped RV1909 is detected, imported with progress, and Jn 3:16 finds the verse", async () => {
  if (!present) return;
  await start();
  const detected = await call("detect_bible_import", { path: rv1909 });
  expectEqual([detected.format, detected.books, detected.verses, detected.meta.language], ["zefania", 66, 31102, "es"], "detection");
  const { report, seen } = await importBible({ code: "rv-1909", name: "Reina-Valera 1909", language: "es", copyright: null });
  expectEqual(report, { code: "RV1909", books: 66, verses: 31102 }, "report");
  expectEqual(seen.length, 32, "progress messages");
  expectEqual(seen[0], { done: 1000, total: 31102 }, "first progress");
  expectEqual(seen.at(-1), { done: 31102, total: 31102 }, "last progress");
  const found = await call("bible_search", { translation: "RV1909", input: "Jn 3:16", limit: 50 });
  expectEqual([found.kind, found.label, found.verses.length], ["reference", "Juan 3:16", 1], "reference");
  if (!found.verses[0].text.startsWith("Porque de tal manera amó Dios al mundo")) throw new Error(found.verses[0].text);
});

test("importing the same code again replaces the translation", async () => {
  if (!present) return;
  const { report } = await importBible({ code: "RV1909", name: "Reina-Valera (otra vez)", language: "es", copyright: "Dominio público" });
  expectEqual(report.verses, 31102, "verses");
  const list = await call("list_bible_translations", {});
  expectEqual(list.map((t) => [t.code, t.name, t.verses, t.copyright]), [["RV1909", "Reina-Valera (otra vez)", 31102, "Dominio público"]], "translations");
  const found = await call("bible_search", { translation: "RV1909", input: "Jn 3:16" });
  expectEqual(found.verses.length, 1, "one verse");
  const words = await call("bible_search", { translation: "RV1909", input: "unigénito" });
  if (words.hits.length === 0) throw new Error("word search found nothing");
});

await runAll(reportPath, { before: openDriver, after, file: "tests/e2e/bibles-import.e2e.mjs" });
