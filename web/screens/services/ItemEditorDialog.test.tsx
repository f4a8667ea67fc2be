import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mediaRowsStore, type MediaRow } from "../../console/mediaApi";
import type { ItemRecord } from "../../console/serviceItems";
import { themeStore } from "../../console/themeStore";
import { defaultTheme } from "../../renderer/frame";
import type { Theme } from "../../renderer/theme";
import { answerCommands, resetShellMock } from "../../test/shellMock";
import { countdownProblem, ItemEditorDialog } from "./ItemEditorDialog";

vi.mock("../../shell", () => import("../../test/shellMock"));

const photo: MediaRow = {
  id: 7,
  kind: "image",
  name: "Cena.jpg",
  path: "/m/cena.jpg",
  thumbPath: null,
  width: 1,
  height: 1,
  sizeBytes: 1,
  folderId: null,
  tags: [],
  createdAt: 0,
};

function open(record: ItemRecord) {
  const onSave = vi.fn();
  const onClose = vi.fn();
  render(<ItemEditorDialog record={record} onSave={onSave} onClose={onClose} />);
  return { onSave, onClose, save: () => screen.getByRole("button", { name: "Guardar" }) };
}

describe("ItemEditorDialog", () => {
  beforeEach(() => {
    resetShellMock();
    answerCommands({ list_media: [photo] });
    mediaRowsStore.setState({ rows: [photo] });
    themeStore.setState({ rows: [{ id: 3, uuid: "builtin-light", name: "Claro", builtin: true, theme: defaultTheme as Theme, updatedAt: 1 }] });
  });
  afterEach(cleanup);

  it("cuts a text item into slides at blank lines and counts them", async () => {
    const { onSave, onClose, save } = open({ uid: "t", payload: { kind: "text", title: "Bienvenida", slides: [{ lines: ["Hola"] }] }, overrides: {} });
    expect(screen.getByRole("dialog", { name: "Editar · Texto" })).toBeInTheDocument();
    expect(screen.getByText("1 diapositiva")).toBeInTheDocument();
    const text = screen.getByRole("textbox", { name: "Texto" });
    await userEvent.clear(text);
    await userEvent.type(text, "   ");
    expect(save()).toBeDisabled();
    await userEvent.clear(text);
    await userEvent.type(text, "A\nB\n\n   \n\nC");
    expect(screen.getByText("2 diapositivas")).toBeInTheDocument();
    await userEvent.click(save());
    expect(onSave).toHaveBeenCalledWith({ payload: { kind: "text", title: "Bienvenida", slides: [{ lines: ["A", "B"] }, { lines: ["C"] }] }, overrides: {} });
    expect(onClose).toHaveBeenCalled();
  });

  it("keeps background and transition, and sets or drops the note and theme of a song", async () => {
    const overrides = { background: { kind: "color" as const, color: "#000" }, transition: { kind: "fade" as const, ms: 300 }, theme: "builtin-light" };
    const { onSave, save } = open({ uid: "s", payload: { kind: "song", songId: 3 }, overrides });
    expect(screen.queryByRole("textbox", { name: "Título" })).toBeNull();
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Tema de este elemento" }), "El del servicio");
    await userEvent.type(screen.getByRole("textbox", { name: "Nota para el operador" }), "  Todos de pie ");
    await userEvent.click(save());
    expect(onSave).toHaveBeenLastCalledWith({
      payload: { kind: "song", songId: 3 },
      overrides: { background: overrides.background, transition: overrides.transition, operatorNotes: "Todos de pie" },
    });
  });

  it("drops the image of an announcement saved as text only, and keeps it while the layout is switched", async () => {
    const record: ItemRecord = { uid: "n", payload: { kind: "announcement", title: "Cena", body: "Sábado", mediaId: 7, layout: "image_left" }, overrides: {} };
    const { onSave, save } = open(record);
    expect(screen.getByText("Cena.jpg")).toBeInTheDocument();
    const layout = screen.getByRole("combobox", { name: "Composición" });
    await userEvent.selectOptions(layout, "Solo texto");
    await userEvent.selectOptions(layout, "Imagen a la derecha");
    expect(screen.getByText("Cena.jpg")).toBeInTheDocument();
    await userEvent.selectOptions(layout, "Solo texto");
    await userEvent.click(save());
    expect(onSave.mock.calls[0][0].payload).toEqual({ kind: "announcement", title: "Cena", body: "Sábado", mediaId: null, layout: "text_only" });
  });

  it("picks an announcement image, and one Escape closes only the picker", async () => {
    const { onClose, save } = open({ uid: "n", payload: { kind: "announcement", title: "Cena", body: "", mediaId: null, layout: "image_background" }, overrides: {} });
    expect(screen.getByText("Sin elegir")).toBeInTheDocument();
    expect(save()).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Elegir…" }));
    const picker = screen.getByRole("dialog", { name: "Elegir imagen del anuncio" });
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog", { name: "Elegir imagen del anuncio" })).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    expect(picker).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Elegir…" }));
    // The picker lists the library 150 ms after it opens.
    await userEvent.click(await within(screen.getByRole("dialog", { name: "Elegir imagen del anuncio" })).findByRole("button", { name: /Cena.jpg/ }));
    expect(screen.getByText("Cena.jpg")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Cambiar…" })).toBeInTheDocument();
    expect(save()).toBeEnabled();
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["duration", "5", true, null],
    ["duration", "0", false, null],
    ["duration", "1441", false, null],
    ["duration", "2.5", false, "La cuenta regresiva debe durar entre 1 y 1440 minutos"],
    ["at", "09:05", true, null],
    ["at", "", false, null],
  ])("countdown in mode %s with %j: save enabled %s", async (mode, value, enabled, message) => {
    const target = mode === "at" ? { mode: "at" as const, time: "10:00" } : { mode: "duration" as const, minutes: 5 };
    const { save } = open({ uid: "c", payload: { kind: "countdown", title: "Inicio", message: "", target }, overrides: {} });
    const field = screen.getByLabelText(mode === "at" ? "Hora" : "Minutos");
    await userEvent.clear(field);
    if (value) await userEvent.type(field, value);
    expect(save()).toHaveProperty("disabled", !enabled);
    if (message) expect(screen.getByRole("alert")).toHaveTextContent(message);
    else expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["24:00", "Hora de cuenta regresiva no válida: «24:00» (usa HH:MM)"],
    ["12:60", "Hora de cuenta regresiva no válida: «12:60» (usa HH:MM)"],
    ["23:59", null],
  ])("refuses the clock time %s with the back end's words", (time, message) => {
    expect(countdownProblem({ mode: "at", time, minutes: "5" })).toBe(message);
  });

  it("shows the problem of a stored time that is out of the clock and keeps Guardar disabled", () => {
    const { save } = open({ uid: "c", payload: { kind: "countdown", title: "Inicio", message: "", target: { mode: "at", time: "24:00" } }, overrides: {} });
    expect(screen.getByRole("alert")).toHaveTextContent("Hora de cuenta regresiva no válida: «24:00» (usa HH:MM)");
    expect(save()).toBeDisabled();
  });

  it("saves a countdown switched to a clock time with trimmed texts", async () => {
    const { onSave, save } = open({ uid: "c", payload: { kind: "countdown", title: "Inicio", message: "", target: { mode: "duration", minutes: 5 } }, overrides: {} });
    expect(screen.getByLabelText("Hora")).toBeDisabled();
    await userEvent.click(screen.getByRole("radio", { name: /Hasta las/ }));
    await userEvent.type(screen.getByRole("textbox", { name: "Mensaje" }), " Comenzamos en ");
    await userEvent.click(save());
    expect(onSave.mock.calls[0][0].payload).toEqual({ kind: "countdown", title: "Inicio", message: "Comenzamos en", target: { mode: "at", time: "10:00" } });
  });

  it("needs a title for a section header and shows no theme there", async () => {
    const { save } = open({ uid: "h", payload: { kind: "header", title: "Alabanza" }, overrides: {} });
    expect(screen.getByRole("textbox", { name: "Nombre de la sección" })).toHaveFocus();
    expect(screen.queryByRole("combobox", { name: "Tema de este elemento" })).toBeNull();
    await userEvent.clear(screen.getByRole("textbox", { name: "Nombre de la sección" }));
    expect(save()).toBeDisabled();
  });
});
