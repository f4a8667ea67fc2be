// Themes, the church page and the overlay panels as an operator meets them: a new theme edited,
// saved and made the default; the church logo as the corner mark and large in the page's
// preview; a template alert with a number; lower-third presets. Screenshots go to
// $ORLENTA_E2E_SHOTS.
import { writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { tmp } from "./program.mjs";
import {
  browser,
  call as invoke,
  clickButton,
  closeAll,
  inCurrentPage as inPage,
  launch,
  openDriver,
  openView as goToView,
  reportFile,
  screenshots,
  shot,
  showMain,
} from "./console.mjs";
import { solidPng } from "./png.mjs";

const reportPath = reportFile("themes");

screenshots({ settleMs: 300 });

// Sets a form control found by its label text, the way a person's input reaches React.
async function setField(label, value) {
  const result = await browser.execute(
    (text, next) => {
      const labelElement = Array.from(document.querySelectorAll("label")).find((l) => l.textContent.trim() === text);
      const control = labelElement?.htmlFor ? document.getElementById(labelElement.htmlFor) : null;
      if (!control) return `no control labelled ${text}`;
      const proto = Object.getPrototypeOf(control);
      Object.getOwnPropertyDescriptor(proto, "value").set.call(control, String(next));
      control.dispatchEvent(new Event(control.tagName === "SELECT" ? "change" : "input", { bubbles: true }));
      return null;
    },
    label,
    value,
  );
  if (result) throw new Error(result);
  // The page takes the value once it has drawn it again from its own state.
  await waitFor(
    () =>
      browser.execute((text, next) => {
        const labelElement = Array.from(document.querySelectorAll("label")).find((l) => l.textContent.trim() === text);
        return document.getElementById(labelElement?.htmlFor ?? "")?.value === String(next);
      }, label, value),
    `the field ${label} to hold ${value}`,
    3000,
  );
  await browser.pause(100);
}

async function statusText() {
  return browser.execute(() => document.querySelector('[role="status"]')?.textContent ?? null);
}

// The colour of a point of an element, read from an element screenshot (a canvas that shows
// asset files cannot be read back directly). x and y are fractions of the element's size.
async function pixelAt(selector, points) {
  const element = await browser.$(selector);
  const picture = await browser.takeElementScreenshot(element.elementId);
  const answer = await inPage(
    async (_shell, data, at) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const ctx = canvas.getContext("2d");
      ctx.drawImage(image, 0, 0);
      return at.map(([x, y]) => Array.from(ctx.getImageData(Math.floor(x * image.width), Math.floor(y * image.height), 1, 1).data.slice(0, 3)));
    },
    picture,
    points,
  );
  if (!answer.ok) throw new Error(answer.message);
  return answer.value;
}

const reddish = ([r, g, b]) => r > 150 && g < 80 && b < 80;

test("a new theme is edited, saved and set as the default", async () => {
  await goToView("Temas");
  await waitFor(() => browser.execute(() => document.querySelector('input[aria-label="Nombre del tema"]')?.value === "Clásico oscuro"), "the default theme selected");
  expectEqual(await browser.execute(() => document.body.textContent.includes("Los temas de fábrica no se modifican.")), true, "built-in note");

  await clickButton("+ Nuevo tema");
  await waitFor(() => browser.execute(() => document.querySelector('input[aria-label="Nombre del tema"]')?.value === "Tema nuevo"), "the new theme selected").catch(async (error) => {
    await shot("themes-new-failed");
    throw new Error(`${error.message}; status ${await statusText()}`);
  });
  await (await browser.$('input[aria-label="Nombre del tema"]')).setValue("Domingo");
  await setField("Tipo", "color");
  await setField("Color", "#1e3a8a");
  await setField("Oscurecer fondo", 20);
  await setField("Fuente", "Georgia, serif");
  expectEqual(await browser.execute(() => document.body.textContent.includes("• sin guardar")), true, "dirty marker");
  await shot("themes-editing");
  await clickButton("Guardar");
  await waitFor(async () => (await statusText()) === "Tema guardado", "Tema guardado");

  await clickButton("Usar como predeterminado");
  await waitFor(async () => (await statusText()) === "«Domingo» es ahora el tema predeterminado", "the default notice");
  const list = await invoke("list_themes");
  const saved = list.themes.find((row) => row.name === "Domingo");
  expectEqual(list.defaultUuid, saved.uuid, "default uuid");
  expectEqual([saved.theme.background, saved.theme.dim, saved.theme.text.fontFamily], [{ kind: "color", color: "#1E3A8A" }, 20, "Georgia, serif"], "stored theme");
  const entry = await browser.execute(() => Array.from(document.querySelectorAll('aside[aria-label="Temas"] li')).map((li) => li.textContent));
  if (!entry.some((text) => text === "DomingoPersonalizado · ★ Predeterminado")) throw new Error(`list ${JSON.stringify(entry)}`);
  const [centre] = await pixelAt('canvas[aria-label="Vista previa del tema"]', [[0.02, 0.02]]);
  if (!(centre[2] > centre[0] && centre[2] > 60)) throw new Error(`preview background ${centre}`);
  await shot("themes-saved-default");
});

test("the church logo shows as the corner mark and large in the page's preview", async () => {
  const picked = path.join(tmp, "escudo.png");
  writeFileSync(picked, solidPng(200, 100, [230, 20, 20]));
  await invoke("import_church_logo", { path: picked });
  await goToView("Ajustes");
  await waitFor(() => browser.execute(() => !!document.querySelector('canvas[aria-label="Vista previa de la marca"]')), "the church page");
  await waitFor(() => browser.execute(() => document.body.textContent.includes("PNG · 200 × 100")), "the logo's size line");
  const preview = 'canvas[aria-label="Vista previa de la marca"]';
  // The default mark: bottom right, 14 % wide, 3 % from the edges.
  await waitFor(async () => reddish((await pixelAt(preview, [[0.9, 0.88]]))[0]), "the corner mark");
  const [centre, corner] = await pixelAt(preview, [[0.5, 0.5], [0.02, 0.02]]);
  expectEqual(reddish(centre), false, "centre without the logo");
  // The page draws with the live store's default theme: the blue of the theme made default above.
  if (!(corner[2] > corner[0] + 40)) throw new Error(`the live default theme did not reach the preview: ${corner}`);
  await shot("church-watermark");

  await clickButton("Logo grande");
  await waitFor(async () => reddish((await pixelAt(preview, [[0.5, 0.5]]))[0]), "the large logo");
  await shot("church-logo");
  await clickButton("Alerta");
  // The banner of the sample alert, in the church's panel colour over the default theme's blue.
  const bannerRow = [0.3, 0.4, 0.5, 0.6, 0.7].map((x) => [x, 0.91]);
  await waitFor(async () => (await pixelAt(preview, bannerRow)).some((pixel) => pixel.every((channel) => channel < 40)), "the alert banner");
  await shot("church-alert");
  await clickButton("Título");
  await shot("church-title");

  await (await browser.$('input[placeholder="Iglesia Vida Nueva"]')).setValue("Iglesia Vida Nueva");
  await clickButton("Guardar");
  await waitFor(async () => (await statusText()) === "Guardado", "Guardado");
  expectEqual((await invoke("get_church")).profile.name, "Iglesia Vida Nueva", "stored name");
});

test("a template alert with the number 12 is shown and recorded, and can be sent again", async () => {
  await goToView("En vivo");
  await clickButton("Alertas", '[aria-label="Herramientas de pantalla"]');
  await clickButton("Padres del niño #__ favor de pasar a Cuna");
  expectEqual(await (await browser.$("button=Mostrar")).isEnabled(), false, "Mostrar without the number");
  await (await browser.$('input[aria-label="Número rápido"]')).setValue("1a2");
  expectEqual(await (await browser.$('input[aria-label="Número rápido"]')).getValue(), "12", "digits only");
  await clickButton("Mostrar");
  await waitFor(async () => (await browser.$("button=Ocultar")).isEnabled(), "the alert on air");
  await waitFor(async () => (await invoke("list_alert_history", { limit: 12 })).length === 1, "the history row");
  const [row] = await invoke("list_alert_history", { limit: 12 });
  expectEqual([row.message, row.position, row.mode, row.durationSec], ["Padres del niño #12 favor de pasar a Cuna", "bottom", "banner", 20], "recorded");
  await waitFor(() => browser.execute(() => document.body.textContent.includes("cartel · abajo")), "the history line");
  await shot("alerts-shown");

  await clickButton("Reenviar");
  await waitFor(async () => (await invoke("list_alert_history", { limit: 12 })).length === 2, "the resent row");
  await clickButton("Ocultar");
  await waitFor(async () => !(await (await browser.$("button=Ocultar")).isEnabled()), "the alert hidden");
});

test("lower-third presets are saved, shown and deleted", async () => {
  await clickButton("Títulos", '[aria-label="Herramientas de pantalla"]');
  await waitFor(() => browser.execute(() => document.body.textContent.includes("Guarda a quienes hablan seguido")), "the empty presets");
  await (await browser.$('input[aria-label="Nombre"]')).setValue("  Pastor Juan Pérez ");
  await clickButton("+ Guardar a esta persona");
  await waitFor(() => browser.execute(() => document.body.textContent.includes("Sin cargo")), "the preset");
  expectEqual((await invoke("list_lower_thirds")).map((p) => [p.label, p.name, p.role]), [["Pastor Juan Pérez", "Pastor Juan Pérez", null]], "stored preset");
  await clickButton("Mostrar");
  await waitFor(async () => (await browser.$("button=Ocultar")).isEnabled(), "the lower third on air");
  await shot("lower-thirds");
  expectEqual(await (await browser.$("button=Ocultar")).isEnabled(), true, "Ocultar while the lower third is on air");
  await clickButton("Ocultar");
  await waitFor(async () => !(await (await browser.$("button=Ocultar")).isEnabled()), "the lower third hidden");

  const remove = await browser.$('button[aria-label="Quitar Pastor Juan Pérez"]');
  await remove.moveTo().catch(() => {});
  await remove.click();
  await waitFor(async () => (await invoke("list_lower_thirds")).length === 0, "the preset deleted");
  await waitFor(() => browser.execute(() => document.body.textContent.includes("Guarda a quienes hablan seguido")), "the empty list again");
});

async function before() {
  await openDriver();
  await launch();
  await showMain(null);
  await browser.setWindowRect(0, 0, 1600, 1000);
  await waitFor(async () => (await inPage((shell) => shell.invoke("list_themes"))).ok, "the library", 20000);
}

const ok = await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/themes.e2e.mjs" });
process.exit(ok ? 0 : 1);
