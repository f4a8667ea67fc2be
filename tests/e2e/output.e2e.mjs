// The output and identify pages in the real program: a fresh output is black, frames arrive
// through "live://frame", an unchanged frame is not painted again, and the pictures match the
// reference pictures in tests/e2e/golden (ORLENTA_UPDATE_GOLDEN=1 writes them anew; check them
// by eye before committing).
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { here, openSession, root, startDriver, tmp } from "./program.mjs";
import { lyricFrame, sampleFrames, tickerFrame } from "./frames.mjs";
import { brightest, canvasPicture, compareCanvas, countPaints, openOutputPage, showFrame } from "./outputPage.mjs";

const reportPath = process.argv[2] ?? path.join(root, "build/e2e-output.json");
const shots = process.env.ORLENTA_E2E_SHOTS ?? path.join(tmp, "shots");
const goldenDir = path.join(here, "golden");
const update = process.env.ORLENTA_UPDATE_GOLDEN === "1";
mkdirSync(shots, { recursive: true });

// A picture matches when it differs by at most this on average and in at most this share of
// pixels noticeably (antialiasing and text rasterising may move a little between runs).
const MAX_MEAN_DIFFERENCE = 1.5;
const MAX_OFF_SHARE = 0.004;

let driver;
let browser;
let pictures;

async function before() {
  driver = await startDriver();
  browser = await openSession(driver.port);
  pictures = await openOutputPage(browser, 1280, 720);
}

async function after() {
  if (browser) await browser.deleteSession().catch(() => {});
  if (driver) driver.stop();
}

function savePng(file, dataUrl) {
  writeFileSync(file, Buffer.from(dataUrl.slice(dataUrl.indexOf(",") + 1), "base64"));
}

test("a fresh output page is black, without a pointer, until the first frame", async () => {
  expectEqual(await brightest(browser), 0, "brightest channel");
  expectEqual(await browser.execute(() => document.body.style.cursor), "none", "cursor");
});

test("a frame sent again unchanged is not painted again; a ticker keeps painting", async () => {
  await showFrame(browser, lyricFrame());
  const again = await countPaints(browser, Array.from({ length: 5 }, () => ({ frame: lyricFrame(), transitionMs: 300 })), 500);
  expectEqual(again, 0, "paints for an unchanged frame");
  const moving = await countPaints(browser, [{ frame: tickerFrame(Date.now()), transitionMs: 0 }], 1000);
  if (moving < 20) throw new Error(`a ticker painted only ${moving} times in a second`);
});

for (const name of Object.keys(sampleFrames({ poster: "", logo: "", photo: "" }))) {
  test(`the ${name} frame looks like its reference picture`, async () => {
    await showFrame(browser, sampleFrames(pictures)[name]);
    const golden = path.join(goldenDir, `${name}.png`);
    const picture = await canvasPicture(browser);
    savePng(path.join(shots, `output-${name}.png`), picture);
    if (update || !existsSync(golden)) {
      savePng(golden, picture);
      if (!update) throw new Error(`no reference picture yet: wrote ${golden}; check it by eye`);
      return;
    }
    const reference = `data:image/png;base64,${readFileSync(golden).toString("base64")}`;
    const { meanDifference, offShare } = await compareCanvas(browser, reference);
    if (meanDifference > MAX_MEAN_DIFFERENCE || offShare > MAX_OFF_SHARE) {
      throw new Error(`differs from ${golden}: mean ${meanDifference.toFixed(2)}, ${(offShare * 100).toFixed(2)} % of pixels off (see ${shots})`);
    }
  });
}

test("black covers everything, a ticker included", async () => {
  await showFrame(browser, { ...tickerFrame(Date.now()), black: true });
  expectEqual(await brightest(browser), 0, "brightest channel");
});

test("the identify page shows the monitor's number", async () => {
  await browser.url("orlenta://app/index.html?window=identify&n=2");
  const text = await waitFor(() => browser.execute(() => document.getElementById("root")?.textContent), "the identify page");
  expectEqual(text, "2", "number");
});

await runAll(reportPath, { before, after, file: "tests/e2e/output.e2e.mjs" });
