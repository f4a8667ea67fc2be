import { act, cleanup, createEvent, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { liveStore } from "../../console/liveStore";
import { navStore } from "../../console/navStore";
import type { ItemRecord } from "../../console/serviceItems";
import { serviceStore } from "../../console/serviceStore";
import { BOOT_READY_EVENT } from "../../windows/bootReady";
import { answerCommands, fireEvent as fireShellEvent, resetShellMock } from "../../test/shellMock";
import { LiveServiceHeader } from "./LiveServiceHeader";
import { slidesToText, textToSlides } from "./textSlides";
import { ServiceOrderPanel } from "./ServiceOrderPanel";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initial = serviceStore.getState();
const item = (uid: string, payload: ItemRecord["payload"]): ItemRecord => ({ uid, payload, overrides: {} });
const song = (id: number, title: string) => ({ id, title, author: "Autor", verseOrder: [], blocks: [{ kind: "verse", number: 1, lines: [title] }] });

const service = {
  meta: { id: 1, uuid: "u", name: "Domingo", date: null, defaultTheme: null, notes: null, createdAt: 0, updatedAt: 0 },
  items: [
    item("h1", { kind: "header", title: "Alabanza" }),
    item("a", { kind: "song", songId: 1 }),
    item("b", { kind: "song", songId: 2 }),
    item("h2", { kind: "header", title: "Palabra" }),
    item("i", { kind: "image", mediaId: 9 }),
  ],
};

function rows() {
  return within(screen.getByRole("list")).getAllByRole("listitem");
}

describe("ServiceOrderPanel", () => {
  beforeEach(() => {
    resetShellMock();
    serviceStore.setState({ ...initial }, true);
    liveStore.setState({ items: [], selectedItemId: null, preview: null, live: null });
    navStore.setState({ view: "live" });
    answerCommands({
      get_service: service,
      get_song: ({ id }: Record<string, unknown>) => song(id as number, id === 1 ? "Cristo vive" : "Sublime gracia"),
      list_media: [],
      list_services: [],
    });
  });
  afterEach(cleanup);

  it("numbers items past the headers, and rows wait for their resolution", async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    answerCommands({
      get_service: service,
      get_song: async ({ id }: Record<string, unknown>) => (await gate, song(id as number, "Cristo vive")),
      list_media: [],
    });
    render(<ServiceOrderPanel />);
    const opening = serviceStore.getState().openService(1);
    const waiting = await screen.findAllByRole("button", { name: /Canción\s*Cargando…/ });
    expect(waiting).toHaveLength(2);
    waiting.forEach((button) => expect(button).toBeDisabled());
    release();
    await act(() => opening);
    const texts = rows().map((row) => row.textContent);
    expect(texts).toEqual([
      "Alabanza✕",
      "1Cristo viveAutor · 1 diap.✕",
      "2Cristo viveAutor · 1 diap.✕",
      "Palabra✕",
      "3Imagen no disponibleImagen⚠✕",
    ]);
    expect(screen.getByRole("button", { name: /^3/ })).toBeEnabled();
  });

  it("selects an item, removes a row without asking, and undo brings it back", async () => {
    render(
      <>
        <LiveServiceHeader />
        <ServiceOrderPanel />
      </>,
    );
    await act(() => serviceStore.getState().openService(1));
    await userEvent.click(screen.getByRole("button", { name: /^2Sublime gracia/ }));
    expect(liveStore.getState().selectedItemId).toBe("b");
    expect(screen.getByRole("button", { name: /^2Sublime gracia/ })).toHaveAttribute("aria-current", "true");
    await userEvent.click(screen.getByRole("button", { name: "Quitar Palabra" }));
    expect(rows()).toHaveLength(4);
    expect(screen.getByRole("status")).toHaveTextContent("Cambios sin guardar…");
    await userEvent.click(screen.getByRole("button", { name: "Deshacer" }));
    expect(rows()).toHaveLength(5);
    expect(screen.getByRole("button", { name: "Rehacer" })).toBeEnabled();
  });

  it("moves a dragged row to the row it is dropped on, and a drop on itself changes nothing", async () => {
    render(<ServiceOrderPanel />);
    await act(() => serviceStore.getState().openService(1));
    const dataTransfer = { effectAllowed: "", setData: vi.fn() };
    const drag = (from: number, to: number) => {
      fireEvent(rows()[from], Object.assign(createEvent.dragStart(rows()[from]), { dataTransfer }));
      fireEvent(rows()[to], Object.assign(createEvent.dragOver(rows()[to]), { dataTransfer }));
      fireEvent(rows()[to], Object.assign(createEvent.drop(rows()[to]), { dataTransfer }));
    };
    drag(2, 2);
    expect(serviceStore.getState().past).toHaveLength(0);
    drag(2, 1);
    expect(dataTransfer.setData).toHaveBeenCalledWith("text/plain", "2");
    expect(serviceStore.getState().draft!.items.map((entry) => entry.uid)).toEqual(["h1", "b", "a", "h2", "i"]);
  });

  it("shows the empty states and offers the last service once boot is ready", async () => {
    answerCommands({
      list_services: [{ id: 1, name: "Domingo", itemCount: 5 }],
      get_service: service,
      get_song: ({ id }: Record<string, unknown>) => song(id as number, "x"),
      list_media: [],
    });
    render(<ServiceOrderPanel />);
    expect(screen.getByText("Abre un servicio o agrega algo desde la biblioteca para empezar uno.")).toBeInTheDocument();
    await act(async () => fireShellEvent(BOOT_READY_EVENT));
    const offer = await screen.findByRole("region", { name: "Último servicio" });
    expect(offer).toHaveTextContent("Último servicio: Domingo · 5 ítems");
    await userEvent.click(within(offer).getByRole("button", { name: "Abrir" }));
    expect(serviceStore.getState().serviceId).toBe(1);
    expect(screen.queryByRole("region", { name: "Último servicio" })).toBeNull();
    act(() => serviceStore.setState({ draft: { ...serviceStore.getState().draft!, items: [] } }));
    await userEvent.click(screen.getByRole("button", { name: "Ir a Servicios" }));
    expect(screen.getByText(/El servicio está vacío/)).toBeInTheDocument();
    expect(navStore.getState().view).toBe("services");
  });
});

describe("text slides", () => {
  it.each([
    ["A\nB\n\n   \n\nC", [["A", "B"], ["C"]]],
    ["A\n   \nB", [["A"], ["B"]]],
    ["  \n \n", []],
    [" uno \n\n\n dos", [["uno"], ["dos"]]],
  ])("%j", (text, slides) => {
    expect(textToSlides(text).map((slide) => slide.lines)).toEqual(slides);
  });

  it("opens a text as it was saved", () => {
    const slides = [{ lines: ["A", "B"] }, { lines: ["C"] }];
    expect(textToSlides(slidesToText(slides))).toEqual(slides);
  });
});
