// The Bibles screen as an operator uses it, with RV1909 and the Gospel of John of the Open
// English Bible installed from the shared test files (skipped when they are absent): "Jn 3:16"
// typed in the search selects the passage and the preview shows it, a parallel translation adds
// its lines, "Agregar al servicio" puts it in a new service whose slides show in the live view,
// and the translations dialog removes a translation after the native confirmation.
// Screenshots go to $ORLENTA_E2E_SHOTS.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { here, inPage, testdataDir, tmp } from "./program.mjs";
import { browser, button, closeAll, confirmNativeDialog, openDriver, openView, quit, reportFile, shot, start } from "./console.mjs";

const reportPath = reportFile("bibles");
const testdata = path.join(testdataDir(), "bibles-full");
const library = path.join(tmp, "data/com.tamrisk.orlenta/orlenta.db");

// Chooses an option of a select by its value, as a person choosing from the list would.
function choose(label, value) {
  return browser.execute(
    (name, chosen) => {
      const select = document.querySelector(`select[aria-label="${name}"]`);
      const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set;
      setter.call(select, chosen);
      select.dispatchEvent(new Event("change", { bubbles: true }));
    },
    label,
    value,
  );
}

// The passage panel as text: title, subtitle, status and the preview's lines.
function panel() {
  return browser.execute(() => {
    const section = document.querySelector('section[aria-label="Pasaje"]');
    const text = (selector) => section?.querySelector(selector)?.textContent ?? null;
    return {
      title: text("h2"),
      subtitle: text("header p"),
      status: text('[role="status"]'),
      preview: Array.from(section?.querySelectorAll('[role="img"][aria-label="Vista previa"] p') ?? []).map((p) => p.textContent),
      error: text('[role="alert"]'),
    };
  });
}

async function panelIs(check, what) {
  return waitFor(async () => {
    const now = await panel();
    return check(now) ? now : null;
  }, what).catch(async (error) => {
    throw new Error(`${error.message}; panel: ${JSON.stringify(await panel())}`);
  });
}

const JOHN_3_16_ES = "Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito, para que todo aquel que en él cree, no se pierda, mas tenga vida eterna.";
const JOHN_3_16_EN = "For God so loved the world, that he gave his only Son, so that everyone who believes in him may not be lost, but have eternal life.";

if (existsSync(testdata)) {
  test("with RV1909 installed, typing «Jn 3:16» selects the passage and the preview shows it", async () => {
    // The first start creates the library; the translations go in while the program is closed.
    await start();
    expectEqual(await quit(), "0", "exit code of the first start");
    execFileSync("python3", [path.join(here, "seed_bibles.py"), library, testdata], { timeout: 120000 });
    await start();
    await openView("Biblias");
    await browser.$('input[aria-label="Buscar en la Biblia"]').waitForDisplayed({ timeout: 10000 });
    await waitFor(() => browser.execute(() => document.querySelectorAll('select[aria-label="Traducción"] option').length === 2), "two translations");
    await choose("Traducción", "RV1909");
    await browser.$("button=Juan").waitForDisplayed({ timeout: 10000 });
    await shot("bibles-1-books");

    await (await browser.$('input[aria-label="Buscar en la Biblia"]')).setValue("Jn 3:16");
    const shown = await panelIs((p) => p.title === "Juan 3:16" && p.preview.length > 0, "the passage in the panel");
    expectEqual(shown.preview, [JOHN_3_16_ES], "the preview's lines");
    expectEqual(shown.subtitle, "RV1909 · 1 diapositivas", "subtitle and slide count");
    await shot("bibles-2-jn-3-16");
  });

  test("a parallel translation adds its lines under the verse", async () => {
    await choose("Versión paralela", "OEB");
    const both = await panelIs((p) => p.preview.length > 1, "the parallel lines");
    if (!both.preview.includes(JOHN_3_16_ES) || !both.preview.includes(JOHN_3_16_EN)) throw new Error(`preview: ${JSON.stringify(both.preview)}`);
    await browser.$("p*=Versión paralela: ").waitForDisplayed({ timeout: 5000 });
    await shot("bibles-3-parallel");
  });

  test("«Agregar al servicio» puts the passage in a new service, and its slides show in the live view", async () => {
    await (await button("Agregar al servicio")).click();
    await panelIs((p) => p.status === "«Juan 3:16» agregado al servicio (1 diap.)", "the added status");
    await shot("bibles-4-added");
    const stored = await waitFor(async () => {
      const listed = await inPage(browser, (shell) => shell.invoke("list_services", {}));
      return listed.ok && listed.value.length === 1 && listed.value[0].itemCount === 1 ? listed.value : null;
    }, "the service saved with one item");
    const service = await inPage(browser, (shell, id) => shell.invoke("get_service", { id }), stored[0].id);
    expectEqual(service.value.items.map((item) => item.payload), [
      { kind: "scripture", translation: "RV1909", secondary: "OEB", book: 43, segments: [{ chapter: 3, verse: 16, endChapter: 3, endVerse: 16 }], mode: { kind: "verses", count: 2 } },
    ], "the stored item");

    await openView("En vivo");
    await waitFor(
      () => browser.execute((text) => document.querySelector('[data-testid="live-view"]')?.textContent.includes(text), JOHN_3_16_ES),
      "the verse in the live view",
    );
    await shot("bibles-5-live");
  });

  test("the translations dialog removes a translation after the confirmation", async () => {
    await openView("Biblias");
    await (await button("Traducciones…")).click();
    const dialog = await browser.$('div[role="dialog"]');
    await dialog.$("li*=Open English Bible").waitForDisplayed({ timeout: 5000 });
    const rows = await browser.execute(() => Array.from(document.querySelectorAll('div[role="dialog"] li')).map((li) => li.textContent));
    expectEqual(rows.length, 2, "installed rows");
    if (!rows.some((row) => row.includes("31,102 versículos · 66 libros · es · Zefania XML"))) throw new Error(`rows: ${JSON.stringify(rows)}`);
    await shot("bibles-6-translations");
    await (await (await dialog.$("li*=Open English Bible")).$("button=Quitar")).click();
    confirmNativeDialog("Quitar traducción");
    await waitFor(async () => (await browser.execute(() => document.querySelectorAll('div[role="dialog"] li').length)) === 1, "one translation left");
    await shot("bibles-7-removed");
    const left = await inPage(browser, (shell) => shell.invoke("list_bible_translations", {}));
    expectEqual(left.value.map((row) => row.code), ["RV1909"], "installed translations");
    await browser.keys("Escape");
    await panelIs((p) => p.preview.length === 1 && p.preview[0] === JOHN_3_16_ES, "the preview without the parallel lines");
    expectEqual(await browser.execute(() => document.querySelector('select[aria-label="Versión paralela"]').value), "", "parallel choice");
    expectEqual(await quit(), "0", "exit code");
  });
}

const ok = await runAll(reportPath, { before: openDriver, after: closeAll, file: "tests/e2e/bibles.e2e.mjs" });
process.exit(ok ? 0 : 1);
