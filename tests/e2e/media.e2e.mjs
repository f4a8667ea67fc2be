// The media library as a person uses it: files brought in, the grid with thumbnails, folders and
// tags, the detail panel with its uses, deleting after a question, and a library whose folder
// moved, found again at the next start. The videos are real short clips made by ffmpeg.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { inPage, keepPainting, tmp, windowsByKind } from "./program.mjs";
import { browser, call, closeAll, closeButton, openDriver, quit as quitBy, reportFile, screenshots, shot, shots, start } from "./console.mjs";
import { solidPng as png } from "./png.mjs";

const reportPath = reportFile("media");
const photos = path.join(tmp, "fotos");
const mediaDir = path.join(tmp, "data/com.tamrisk.orlenta/media");
const database = path.join(tmp, "data/com.tamrisk.orlenta/orlenta.db");
const logFile = path.join(tmp, "state/com.tamrisk.orlenta/logs/orlenta.log");

// A moving test picture of a few seconds: H.264 in MP4 or VP9 in WebM.
function makeClip(file, codec) {
  const encoder = codec === "vp9" ? ["-c:v", "libvpx-vp9", "-b:v", "200k", "-deadline", "realtime"] : ["-c:v", "libx264", "-preset", "ultrafast"];
  execFileSync("ffmpeg", ["-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "4", "-pix_fmt", "yuv420p", ...encoder, file]);
}

screenshots({ prefix: "media-" });
const quit = () => quitBy(closeButton('button[aria-label="Cerrar"]', { clickable: false }));

async function openMedia() {
  const rail = await browser.$('nav[aria-label="Navegación principal"]');
  await (await rail.$("button=Medios")).click();
  await waitFor(() => browser.execute(() => !!document.querySelector('input[aria-label="Buscar medios"]')), "the media screen");
}

// The grid's tiles: name, whether the picture loaded, and the tile's badge.
function tiles() {
  return browser.execute(() =>
    Array.from(document.querySelectorAll("ul li button")).map((tile) => {
      const img = tile.querySelector("img");
      return {
        name: tile.querySelector("span.block")?.textContent ?? "",
        loaded: img ? img.complete && img.naturalWidth > 0 : null,
        width: img?.naturalWidth ?? null,
        video: !!tile.querySelector("video"),
      };
    }),
  );
}

async function pressTile(name) {
  const tile = await browser.$(`//ul/li/button[.//span[text()="${name}"]]`);
  await tile.click();
  await waitFor(() => browser.execute(() => !!document.querySelector('section[aria-label="Detalle del medio"]')), "the detail panel");
}

async function before() {
  await openDriver();
  mkdirSync(photos, { recursive: true });
  writeFileSync(path.join(photos, "azul.png"), png(1920, 1080, [20, 40, 200]));
  writeFileSync(path.join(photos, "rojo.png"), png(400, 400, [200, 20, 20]));
  makeClip(path.join(photos, "clip.mp4"), "h264");
  makeClip(path.join(photos, "ola.webm"), "vp9");
  writeFileSync(path.join(photos, "nota.txt"), "no es un medio");
}

test("a folder of images and a video come in with progress, and the grid shows their thumbnails", async () => {
  await start();
  const files = ["azul.png", "rojo.png", "clip.mp4", "nota.txt"].map((name) => path.join(photos, name));
  const answer = await inPage(
    browser,
    (shell, paths) => {
      const seen = [];
      const channel = new shell.Channel((message) => seen.push(message));
      return shell.invoke("import_media", { paths, folderId: null, onProgress: channel }).then((report) => ({ report, seen }));
    },
    files,
  );
  if (!answer.ok) throw new Error(answer.message);
  const { report, seen } = answer.value;
  expectEqual(report.added.map((r) => r.name), ["azul", "rojo", "clip"], "added");
  expectEqual(report.failed.map((f) => f.name), ["nota.txt"], "failed");
  expectEqual(seen, [1, 2, 3, 4].map((done) => ({ done, total: 4 })), "progress");
  await openMedia();
  await waitFor(async () => {
    const found = await tiles();
    return found.length === 3 && found.filter((t) => t.loaded).length === 2;
  }, "three tiles with two thumbnails");
  const found = await tiles();
  expectEqual(found.map((t) => [t.name, t.video, t.width]), [["clip", true, null], ["rojo", false, 360], ["azul", false, 360]], "tiles");
  await shot("1-grid");
});

test("a new folder and tags show in the left column", async () => {
  await (await browser.$("button=+ Nueva carpeta")).click();
  const field = await browser.$('input[aria-label="Nombre de la carpeta"]');
  await field.setValue("Fondos");
  await browser.keys("Enter");
  // A new folder becomes the scope; back to every medium to file one in it.
  await waitFor(() => browser.execute(() => document.body.textContent.includes("Sin resultados")), "the empty new folder");
  await (await browser.$("button=Todos")).click();
  await waitFor(async () => (await tiles()).length === 3, "every tile again");
  await pressTile("azul");
  const panel = 'section[aria-label="Detalle del medio"]';
  await (await browser.$(`${panel} select`)).selectByVisibleText("Fondos");
  await (await browser.$(`${panel} input[placeholder="fondo, navidad, cálido…"]`)).setValue("Navidad, cálido");
  await (await browser.$(`${panel}`)).$("button=Guardar").then((b) => b.click());
  await waitFor(
    () => browser.execute(() => document.body.textContent.includes("Etiquetas") && !!Array.from(document.querySelectorAll("aside button")).find((b) => b.textContent === "Navidad 1")),
    "the tag chips",
  );
  const left = await browser.execute(() => Array.from(document.querySelectorAll("aside")[0].querySelectorAll("button")).map((b) => b.textContent));
  for (const expected of ["Todos", "Sin carpeta", "Fondos1", "Navidad 1", "cálido 1"])
    if (!left.includes(expected)) throw new Error(`left column: ${JSON.stringify(left)}`);
  await shot("2-folders-tags");
});

test("the detail panel names the services that use a medium", async () => {
  const [azul] = await call("list_media", { query: { text: "azul" } });
  const created = await call("create_service", { input: { name: "Domingo" } });
  await call("save_service", {
    id: created.meta.id,
    input: { name: "Domingo" },
    items: [{ uid: "i1", payload: { kind: "image", mediaId: azul.id }, overrides: {} }],
  });
  await pressTile("rojo");
  await pressTile("azul");
  await waitFor(() => browser.execute(() => document.body.textContent.includes("En uso: servicio «Domingo»")), "the usage line");
  const useNow = await browser.$("button=Usar de fondo ahora");
  expectEqual(await useNow.getAttribute("title"), "Cambia solo el fondo de la salida en vivo", "tool tip");
  await useNow.click();
});

// Plays a video of the library in a fresh element of the console page from its address, seeks
// to 2.5 s and reports what it reached.
function playInPage(file) {
  return inPage(
    browser,
    (_shell, address) =>
      new Promise((resolve) => {
        const video = document.createElement("video");
        video.muted = true;
        video.onerror = () => resolve({ error: video.error?.code ?? -1 });
        video.oncanplay = () => {
          video.oncanplay = null;
          video.onseeked = () => resolve({ error: null, time: video.currentTime, width: video.videoWidth });
          video.currentTime = 2.5;
        };
        video.src = window.__orlentaIpc.media + encodeURIComponent(address);
      }),
    file,
  );
}

test("videos play and seek in the grid, the detail panel and a page's own element, H.264 and VP9", async () => {
  const grid = await waitFor(
    () => browser.execute(() => Array.from(document.querySelectorAll("ul li video")).map((v) => ({ ready: v.readyState, error: v.error?.code ?? null }))),
    "the video tile",
  );
  await waitFor(
    async () => (await browser.execute(() => document.querySelector("ul li video")?.readyState ?? 0)) >= 1,
    `the tile's video to load its metadata (${JSON.stringify(grid)})`,
  );
  await pressTile("clip");
  const detail = 'section[aria-label="Detalle del medio"] video';
  await waitFor(() => browser.execute((s) => document.querySelector(s)?.readyState >= 2, detail), "the detail panel's video");
  const seeked = await browser.execute(
    (s) =>
      new Promise((resolve) => {
        const video = document.querySelector(s);
        // Once: the looping video seeks again at its end.
        video.onseeked = () => {
          video.onseeked = null;
          video.play().then(() => setTimeout(() => resolve({ time: video.currentTime, paused: video.paused }), 600), (error) => resolve({ error: String(error) }));
        };
        video.currentTime = 2;
      }),
    detail,
  );
  if (seeked.paused || seeked.time <= 2) throw new Error(`the detail video did not play on from 2 s: ${JSON.stringify(seeked)}`);
  const [clip] = await call("list_media", { query: { text: "clip" } });
  const imported = await inPage(browser, (shell, paths) => shell.invoke("import_media", { paths, folderId: null, onProgress: new shell.Channel(() => {}) }), [path.join(photos, "ola.webm")]);
  if (!imported.ok) throw new Error(imported.message);
  const [ola] = imported.value.added;
  for (const row of [clip, ola]) {
    const played = await playInPage(row.path);
    if (!played.ok || played.value.error !== null || Math.abs(played.value.time - 2.5) > 0.2 || played.value.width !== 320)
      throw new Error(`${row.name}: ${JSON.stringify(played)}`);
  }
  await call("delete_media", { id: ola.id });
});

test("a video as the live background moves on the output window", async () => {
  await call("open_output", { monitorIndex: 0 });
  const output = await waitFor(async () => (await windowsByKind(browser)).output, "the output window");
  const main = (await windowsByKind(browser)).main;
  const picture = async () => {
    await browser.switchToWindow(output);
    await keepPainting(browser, 10000);
    const taken = await browser.takeScreenshot();
    await browser.switchToWindow(main);
    return taken;
  };
  // The image background set earlier, steady.
  await new Promise((r) => setTimeout(r, 1500));
  const still = await picture();
  await pressTile("clip");
  await (await browser.$("button=Usar de fondo ahora")).click();
  const moving = await waitFor(async () => {
    const first = await picture();
    await new Promise((r) => setTimeout(r, 400));
    const second = await picture();
    return first !== still && second !== first ? [first, second] : null;
  }, "the output's picture to change from frame to frame", 15000);
  writeFileSync(path.join(shots, "media-output-video.png"), Buffer.from(moving[1], "base64"));
  await call("close_output", { monitorIndex: 0 });
  const log = readFileSync(logFile, "utf8");
  if (log.includes("No se pudo cargar el vídeo")) throw new Error("the log names a video that did not load");
});

test("deleting asks first and removes the tile after the answer", async () => {
  await pressTile("rojo");
  await (await browser.$('section[aria-label="Detalle del medio"]')).$("button=Eliminar").then((b) => b.click());
  // The question is a native dialog: the tile stays until it is answered.
  await new Promise((r) => setTimeout(r, 1000));
  expectEqual((await tiles()).length, 3, "tiles while the question is open");
  const dialogs = execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--class", "orlenta"], { encoding: "utf8" }).trim().split("\n");
  execFileSync("xdotool", ["windowfocus", "--sync", dialogs.at(-1)]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "Return"]);
  await waitFor(async () => (await tiles()).length === 2, "the tile to go");
  const listed = await call("list_media", {});
  expectEqual(listed.map((r) => r.name).sort(), ["azul", "clip"], "library after deleting");
});

test("a library whose data folder moved is found again at the next start", async () => {
  expectEqual(await quit(), "0", "exit code");
  const script = `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE media SET path = 'C:\\\\Users\\\\Ana\\\\AppData\\\\Roaming\\\\com.tamrisk.orlenta\\\\media\\\\' || replace(path, rtrim(path, replace(path, '/', '')), ''),"
           " thumb_path = '/home/otra/.local/share/com.tamrisk.orlenta/media/thumbs/' || replace(thumb_path, rtrim(thumb_path, replace(thumb_path, '/', '')), '')")
db.commit()
print(db.execute("SELECT path FROM media").fetchall())
`;
  const moved = execFileSync("python3", ["-c", script, database], { encoding: "utf8" });
  if (!moved.includes("C:\\\\Users")) throw new Error(`paths not moved: ${moved}`);
  await start();
  const listed = await call("list_media", {});
  for (const row of listed) {
    if (path.dirname(row.path) !== mediaDir) throw new Error(`not re-pointed: ${row.path}`);
    if (row.thumbPath && path.dirname(row.thumbPath) !== path.join(mediaDir, "thumbs")) throw new Error(`thumb not re-pointed: ${row.thumbPath}`);
  }
  await openMedia();
  let last = [];
  await waitFor(async () => {
    last = await tiles();
    return last.length === 2 && last.filter((t) => t.loaded).length === 1;
  }, "the thumbnails after the move").catch((error) => {
    throw new Error(`${error.message}: ${JSON.stringify(last)} ${JSON.stringify(listed)}`);
  });
  await shot("3-after-move");
  expectEqual(await quit(), "0", "exit code");
});

await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/media.e2e.mjs" });
