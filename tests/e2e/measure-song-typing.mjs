// Measures, in the real program, the time from a keystroke in the songs screen's search box to
// the next frame after the list shows that keystroke's answer, on a generated library of 20,000
// songs (the same shape as the song benchmarks' generator: Zipf-drawn words, five blocks of four
// lines, a few tags). Not part of the test suite. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1920x1080x24" env XDG_DATA_HOME=… ORLENTA_E2E_TMP=… node tests/e2e/measure-song-typing.mjs
import { waitFor } from "./harness.mjs";
import { inPage, openSession, startDriver, windowsByKind } from "./program.mjs";

const SONGS = Number(process.env.ORLENTA_SONGS ?? 20000);
const ROUNDS = Number(process.env.ORLENTA_ROUNDS ?? 15);

const driver = await startDriver();
const browser = await openSession(driver.port);
try {
  const windows = await waitFor(async () => ((await windowsByKind(browser)).main ? windowsByKind(browser) : null), "the main window");
  await browser.switchToWindow(windows.main);
  await waitFor(() => browser.execute(() => document.visibilityState === "visible"), "the main window", 20000);

  await browser.setTimeout({ script: 1800000 });
  const have = (await inPage(browser, (shell) => shell.invoke("count_songs", {}))).value;
  if (have < SONGS) {
    const started = Date.now();
    const seeded = await inPage(browser, async (shell, from, to) => {
      let seed = 20000;
      const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
      const common = ("de y que el la en a tu mi es los te por con señor dios amor gloria santo gracia cristo jesús rey vida alma " +
        "corazón cantaré aleluya poder nombre luz fiel eres alabaré padre espíritu cielo tierra grande digno cordero reina adorar " +
        "adoración alabanza manos voz siempre nunca camino verdad paz gozo fuego agua salvador redentor majestad misericordia " +
        "perdón cruz sangre victoria esperanza fe trono reino altar").split(" ");
      const syllables = "ma re san to cor de li va ne gra ci al pe ro mi lu bra cie ten sol ra mo ti ga".split(" ");
      const words = common.slice();
      while (words.length < 6000) {
        let word = "";
        for (let i = 0, n = 2 + Math.floor(rand() * 3); i < n; i++) word += syllables[Math.floor(rand() * syllables.length)];
        words.push(word);
      }
      const harmonic = [];
      let total = 0;
      for (let i = 1; i <= words.length; i++) harmonic.push((total += 1 / i));
      const zipf = () => {
        const pick = rand() * total;
        let lo = 0, hi = harmonic.length - 1;
        while (lo < hi) {
          const mid = (lo + hi) >> 1;
          if (harmonic[mid] < pick) lo = mid + 1;
          else hi = mid;
        }
        return lo;
      };
      const tags = ["Adoración", "Alabanza", "Navidad", "Himnos", "Semana Santa", "Santa Cena", "Jóvenes", "Niños", "Ofrenda", "Bautismo"];
      const authors = ["Ana López", "Luis Pérez", "Marcos Vidal", "Julia Ramos", "Pedro Gil"];
      for (let index = from; index < to; index++) {
        let title = `${words[zipf() % 400]} ${words[zipf()]} ${index}`;
        title = title[0].toUpperCase() + title.slice(1);
        const blocks = [];
        for (let b = 0; b < 5; b++) {
          const header = b === 1 ? "[Coro 1]" : b === 3 ? "[Coro 2]" : `[Estrofa ${b / 2 + 1}]`;
          const lines = [];
          for (let l = 0; l < 4; l++) lines.push(Array.from({ length: 5 }, () => words[zipf()]).join(" "));
          blocks.push([header, ...lines].join("\n"));
        }
        const songTags = [];
        for (let t = 0; t < 3; t++) if (rand() < 1 / 3) songTags.push(tags[Math.floor(rand() * tags.length)]);
        await shell.invoke("save_song", {
          id: null,
          input: {
            title, altTitle: null, authors: rand() < 0.8 ? [authors[Math.floor(rand() * 5)]] : [], copyright: null,
            ccli: rand() < 1 / 3 ? String(1000000 + index) : null, key: null, bpm: null, tags: [...new Set(songTags)], notes: null,
            lyrics: blocks.join("\n\n"), verseOrder: [],
          },
        });
      }
      return to - from;
    }, have, SONGS);
    if (!seeded.ok) throw new Error(seeded.message);
    console.log(`seeded ${seeded.value} songs in ${((Date.now() - started) / 1000).toFixed(0)} s`);
  }

  await (await browser.$("button=Canciones")).click();
  const box = await browser.$('input[aria-label="Buscar canciones"]');
  await box.waitForDisplayed({ timeout: 10000 });

  // Arms a probe: from the next keydown to the first frame after the count line stops loading.
  const arm = () =>
    browser.execute(() => {
      window.__typing = new Promise((resolve) => {
        let start = null;
        const line = document.querySelector('main [aria-live="polite"]');
        document.addEventListener("keydown", () => (start = performance.now()), { once: true, capture: true });
        const observer = new MutationObserver(() => {
          if (start === null || line.textContent.endsWith("…")) return;
          if (!observer.started) return;
          observer.disconnect();
          requestAnimationFrame(() => setTimeout(() => resolve({ ms: performance.now() - start, line: line.textContent })));
        });
        observer.observe(line, { childList: true, characterData: true, subtree: true });
        // The first mutation after the key is the loading mark; only then does a settled line count.
        const first = new MutationObserver(() => {
          if (line.textContent.endsWith("…")) {
            observer.started = true;
            first.disconnect();
          }
        });
        first.observe(line, { childList: true, characterData: true, subtree: true });
      });
    });
  const settle = () => waitFor(() => browser.execute(() => !document.querySelector('main [aria-live="polite"]').textContent.endsWith("…")), "the list");

  const results = {};
  for (const query of ["a", "gr", "gracia"]) {
    const samples = [];
    let line = "";
    for (let round = 0; round < ROUNDS; round++) {
      await box.click();
      await browser.keys(["Control", "a"]);
      await browser.keys("Backspace");
      if (query.length > 1) await browser.keys(query.slice(0, -1));
      await settle();
      await new Promise((resolve) => setTimeout(resolve, 150));
      await arm();
      await browser.keys(query.slice(-1));
      const result = await browser.executeAsync((done) => window.__typing.then(done));
      samples.push(result.ms);
      line = result.line;
    }
    samples.sort((x, y) => x - y);
    const p = (q) => samples[Math.min(samples.length - 1, Math.ceil(samples.length * q) - 1)];
    results[query] = { median: p(0.5).toFixed(1), p95: p(0.95).toFixed(1), line };
  }
  console.log(JSON.stringify(results, null, 2));
} finally {
  await browser.deleteSession().catch(() => {});
  driver.stop();
}
