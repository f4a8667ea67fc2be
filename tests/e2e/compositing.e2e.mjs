// Compositing as the program ships it (the runner turns it off for the other files): the console
// draws without it, an output window composites only where GL runs on a GPU, other windows
// always. On the output, drawn as this machine's GL decides, a crossfade passes through the mixed
// picture and a video moves.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { inPage, keepPainting, tmp, windowsByKind } from "./program.mjs";
import { browser, call, closeAll, openDriver, reportFile, shots, start, windows } from "./console.mjs";
import { baseFrame } from "./frames.mjs";

const reportPath = reportFile("compositing");
const logFile = path.join(tmp, "state/com.tamrisk.orlenta/logs/orlenta.log");
const clip = path.join(tmp, "ola.mp4");
let output;

// Whether the page is composited: WebKit answers this media query only for composited pages.
const composited = () => browser.execute(() => matchMedia("(-webkit-transform-3d)").matches);

// The output window as on screen, and its mean brightness (0–255), read back in the page.
async function outputPicture(name) {
  await browser.switchToWindow(output);
  await keepPainting(browser, 5000);
  const png = await browser.takeScreenshot();
  writeFileSync(path.join(shots, `compositing-${name}.png`), Buffer.from(png, "base64"));
  const answer = await inPage(
    browser,
    async (_shell, data) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = 192;
      canvas.height = 108;
      const ctx = canvas.getContext("2d");
      ctx.drawImage(image, 0, 0, canvas.width, canvas.height);
      const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      let sum = 0;
      for (let i = 0; i < pixels.length; i += 4) sum += (pixels[i] + pixels[i + 1] + pixels[i + 2]) / 3;
      return { png: data, mean: sum / (pixels.length / 4) };
    },
    png,
  );
  if (!answer.ok) throw new Error(`reading the screenshot: ${answer.message}`);
  return answer.value;
}

// The mean brightness of the output's canvas. A still page gives WebDriver no update to take its
// screenshot from, so still pictures are read from the canvas.
async function canvasMean() {
  await browser.switchToWindow(output);
  return browser.execute(() => {
    const small = document.createElement("canvas");
    small.width = 192;
    small.height = 108;
    const ctx = small.getContext("2d");
    ctx.drawImage(document.querySelector("canvas[aria-label='Salida']"), 0, 0, small.width, small.height);
    const pixels = ctx.getImageData(0, 0, small.width, small.height).data;
    let sum = 0;
    for (let i = 0; i < pixels.length; i += 4) sum += (pixels[i] + pixels[i + 1] + pixels[i + 2]) / 3;
    return sum / (pixels.length / 4);
  });
}

// Shows a frame on the output as the console sends it.
async function showOnOutput(frame, transitionMs) {
  await browser.switchToWindow(output);
  const sent = await inPage(browser, (shell, message) => shell.emit("live://frame", message), { frame, transitionMs });
  if (!sent.ok) throw new Error(`emit: ${sent.message}`);
}

async function before() {
  mkdirSync(shots, { recursive: true });
  await openDriver();
  execFileSync("ffmpeg", ["-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-t", "6", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", clip]);
  await start({ env: { WEBKIT_DISABLE_COMPOSITING_MODE: "0" } });
  await call("open_output", { monitorIndex: 0 });
  output = await waitFor(async () => (await windowsByKind(browser)).output, "the output window");
  await browser.switchToWindow(windows.main);
}

test("the console never composites, an output window only on a GPU, other windows always", async () => {
  const line = await waitFor(() => readFileSync(logFile, "utf8").split("\n").find((l) => l.includes("gráficos: ")), "the log's line on GL");
  const software = line.includes("las salidas dibujan sin composición");
  const glContext = !line.includes("sin contexto GL");
  console.log(`  ${line.slice(line.indexOf("gráficos: "))}`);
  await call("open_about", {});
  const found = await waitFor(async () => {
    const all = await windowsByKind(browser);
    return all.about ? all : null;
  }, "the about window");
  const seen = {};
  for (const kind of ["main", "output", "about"]) {
    await browser.switchToWindow(found[kind]);
    seen[kind] = await composited();
  }
  expectEqual(seen, { main: false, output: !software, about: glContext }, "composited windows");
  await browser.switchToWindow(found.about);
  await browser.closeWindow();
  await browser.switchToWindow(windows.main);
});

test("a crossfade on the output passes through the mixed picture", async () => {
  const white = baseFrame({ background: { kind: "color", color: "#FFFFFF" } });
  const black = baseFrame({ background: { kind: "color", color: "#000000" } });
  await showOnOutput(black, 0);
  await waitFor(async () => (await canvasMean()) < 5, "a black output");
  await showOnOutput(white, 6000);
  await new Promise((r) => setTimeout(r, 1500));
  // The fade repaints every frame: WebDriver can take the screen as it is.
  const halfway = await outputPicture("fade");
  if (halfway.mean < 20 || halfway.mean > 235) throw new Error(`the output during the fade is not a mix: mean ${halfway.mean.toFixed(1)}`);
  await waitFor(async () => (await canvasMean()) > 250, "the output white after the fade", 15000, 500);
});

test("a video as the live background moves on the output", async () => {
  await browser.switchToWindow(windows.main);
  const imported = await inPage(browser, (shell, paths) => shell.invoke("import_media", { paths, folderId: null, onProgress: new shell.Channel(() => {}) }), [clip]);
  if (!imported.ok || imported.value.added.length !== 1) throw new Error(`import: ${JSON.stringify(imported)}`);
  await (await (await browser.$('nav[aria-label="Navegación principal"]')).$("button=Medios")).click();
  const tile = await browser.$('//ul/li/button[.//span[text()="ola"]]');
  await tile.waitForClickable({ timeout: 15000 });
  await tile.click();
  await (await browser.$("button=Usar de fondo ahora")).click();
  await waitFor(async () => {
    const first = await outputPicture("video-1");
    await new Promise((r) => setTimeout(r, 400));
    const second = await outputPicture("video-2");
    // The test picture is bright, and it moves from one screenshot to the next.
    return first.mean > 40 && second.mean > 40 && first.png !== second.png;
  }, "the video moving on the output", 20000, 200);
});

await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/compositing.e2e.mjs" });
