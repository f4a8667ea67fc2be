import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answerCommands, ask, invoke, resetShellMock } from "../test/shellMock";
import { bibleStore } from "./bibleStore";
import { liveStore } from "./liveStore";
import type { ItemPayload, ItemRecord } from "./serviceItems";
import { defaultServiceName, serviceStore, songIdsOf } from "./serviceStore";
import { songListStore } from "./songListStore";

vi.mock("../shell", () => import("../test/shellMock"));

const initial = serviceStore.getState();

const song = (id: number, title = `Canción ${id}`) => ({
  id,
  title,
  author: null,
  altTitle: null,
  copyright: null,
  ccli: null,
  key: null,
  bpm: null,
  tags: [],
  notes: null,
  verseOrder: [],
  blocks: [{ kind: "verse", number: 1, lines: [title] }],
});

const header = (uid: string, title: string): ItemRecord => ({ uid, payload: { kind: "header", title }, overrides: {} });
const songItem = (uid: string, songId: number): ItemRecord => ({ uid, payload: { kind: "song", songId }, overrides: {} });

const meta = (id: number, name: string) => ({ id, uuid: `u-${id}`, name, date: "2026-12-20", defaultTheme: null, notes: null, createdAt: 1, updatedAt: 1 });

type Args = Record<string, unknown>;

interface Backend {
  services: Map<number, { meta: ReturnType<typeof meta>; items: ItemRecord[] }>;
  saves: { id: number; input: { name: string }; items: ItemRecord[] }[];
  save: (args: Record<string, unknown>) => unknown;
  getSong: (args: Record<string, unknown>) => unknown;
  list: () => unknown;
}

let backend: Backend;

function installBackend(): void {
  backend = {
    services: new Map([
      [1, { meta: meta(1, "Domingo"), items: [header("h", "Alabanza"), songItem("a", 10), songItem("b", 11), songItem("c", 12)] }],
      [2, { meta: meta(2, "Miércoles"), items: [songItem("x", 10)] }],
    ]),
    saves: [],
    save: () => null,
    getSong: ({ id }) => song(id as number),
    list: () => [],
  };
  let nextId = 3;
  answerCommands({
    get_service: ({ id }: Args) => backend.services.get(id as number) ?? Promise.reject("El servicio no existe"),
    create_service: ({ input }: Args) => {
      const created = { meta: { ...meta(nextId, (input as { name: string }).name), ...(input as object), id: nextId }, items: [] };
      backend.services.set(nextId++, created);
      return created;
    },
    save_service: (args: Args) => {
      backend.saves.push(args as Backend["saves"][number]);
      return backend.save(args);
    },
    list_services: () => backend.list(),
    get_song: (args: Args) => backend.getSong(args),
    delete_service: () => null,
    list_media: () => [{ id: 7, kind: "image", name: "Cena", path: "/m/cena.jpg" }],
  });
}

const commandCount = (name: string) => invoke.mock.calls.filter(([cmd]) => cmd === name).length;
const state = () => serviceStore.getState();
const names = () => state().draft!.items.map((item) => item.uid);

function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

async function openFirst(): Promise<void> {
  await state().openService(1);
}

describe("serviceStore", () => {
  beforeEach(async () => {
    vi.useFakeTimers();
    resetShellMock();
    installBackend();
    serviceStore.setState({ ...initial }, true);
    liveStore.setState({ items: [], selectedItemId: null, preview: null, live: null });
    await openFirst();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("opens a service with its items resolved and published, the first item with slides selected", () => {
    expect(state()).toMatchObject({ serviceId: 1, saveStatus: "idle", past: [], future: [] });
    expect(liveStore.getState().items.map((item) => [item.id, item.title])).toEqual([
      ["h", "Alabanza"],
      ["a", "Canción 10"],
      ["b", "Canción 11"],
      ["c", "Canción 12"],
    ]);
    expect(liveStore.getState()).toMatchObject({ selectedItemId: "a", preview: { itemId: "a", index: 0 } });
  });

  describe("undo history", () => {
    it("coalesces a burst of typing in one field into one step, and a second field starts its own", async () => {
      for (const name of ["D", "Do", "Dom", "Domi", "Domin"]) {
        state().updateMeta({ name });
        await vi.advanceTimersByTimeAsync(300);
      }
      expect(state().past).toHaveLength(1);
      state().updateMeta({ notes: "Santa cena" });
      expect(state().past).toHaveLength(2);
      state().undo();
      expect(state().draft).toMatchObject({ name: "Domin", notes: null });
      state().undo();
      expect(state().draft!.name).toBe("Domingo");
      state().redo();
      state().redo();
      expect(state().draft).toMatchObject({ name: "Domin", notes: "Santa cena" });
    });

    it("joins two item saves within 1200 ms, and keeps saves 2 s apart as two steps", async () => {
      state().updateItem("h", { payload: { kind: "header", title: "Uno" } });
      await vi.advanceTimersByTimeAsync(1000);
      state().updateItem("h", { payload: { kind: "header", title: "Dos" } });
      expect(state().past).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(2000);
      state().updateItem("h", { payload: { kind: "header", title: "Tres" } });
      expect(state().past).toHaveLength(2);
    });

    it("keeps 100 steps, and an edit after an undo empties the redo list", () => {
      for (let i = 0; i < 101; i++) state().moveItem(1, 2);
      expect(state().past).toHaveLength(100);
      for (let i = 0; i < 100; i++) state().undo();
      expect(state().past).toHaveLength(0);
      expect(state().future).toHaveLength(100);
      // The state before the first edit is gone: one move away from the opened order.
      expect(names()).toEqual(["h", "b", "a", "c"]);
      state().undo();
      expect(state().future).toHaveLength(100);
      state().redo();
      state().removeItem("c");
      expect(state().future).toEqual([]);
    });

    it.each([
      [2, 0, ["b", "h", "a", "c"]],
      [0, 2, ["a", "b", "h", "c"]],
      [1, 1, ["h", "a", "b", "c"]],
      [0, 5, ["h", "a", "b", "c"]],
    ])("moveItem(%i, %i)", (from, to, expected) => {
      state().moveItem(from, to);
      expect(names()).toEqual(expected);
      expect(state().past).toHaveLength(from === to || to > 3 ? 0 : 1);
    });

    it("refuses edits with no service open; undo and redo then do nothing", async () => {
      await state().deleteService(1);
      expect(() => state().removeItem("a")).toThrow("No hay un servicio abierto");
      expect(() => state().updateMeta({ name: "x" })).toThrow("No hay un servicio abierto");
      state().undo();
      state().redo();
      expect(state().draft).toBeNull();
    });
  });

  describe("autosave", () => {
    it("saves 800 ms after the last change and shows each status on the way", async () => {
      const reply = deferred();
      backend.save = () => reply.promise;
      state().updateMeta({ name: "Domingo de Ramos" });
      expect(state().saveStatus).toBe("dirty");
      await vi.advanceTimersByTimeAsync(700);
      state().updateMeta({ name: "Domingo de Ramos 2" });
      await vi.advanceTimersByTimeAsync(799);
      expect(backend.saves).toHaveLength(0);
      await vi.advanceTimersByTimeAsync(1);
      expect(state().saveStatus).toBe("saving");
      expect(backend.saves[0]).toMatchObject({ id: 1, input: { name: "Domingo de Ramos 2", date: "2026-12-20", defaultTheme: null, notes: null } });
      reply.resolve(null);
      await vi.advanceTimersByTimeAsync(0);
      expect(state()).toMatchObject({ saveStatus: "saved", saveError: null });
      expect(commandCount("list_services")).toBe(1);
    });

    it("ends as dirty when an edit arrives during a save, then as saved after its own autosave", async () => {
      const first = deferred();
      backend.save = () => (backend.saves.length === 1 ? first.promise : null);
      state().removeItem("c");
      await vi.advanceTimersByTimeAsync(800);
      state().removeItem("b");
      first.resolve(null);
      await vi.advanceTimersByTimeAsync(0);
      expect(state().saveStatus).toBe("dirty");
      await vi.advanceTimersByTimeAsync(800);
      expect(state().saveStatus).toBe("saved");
      expect(backend.saves[1].items.map((item) => item.uid)).toEqual(["h", "a"]);
    });

    it("drops the reply of a save that a newer save overtook", async () => {
      const first = deferred();
      const second = deferred();
      backend.save = () => (backend.saves.length === 1 ? first.promise : second.promise);
      state().removeItem("c");
      await vi.advanceTimersByTimeAsync(800);
      state().removeItem("b");
      await vi.advanceTimersByTimeAsync(800);
      second.resolve(null);
      await vi.advanceTimersByTimeAsync(0);
      first.reject("database is locked");
      await vi.advanceTimersByTimeAsync(0);
      expect(state()).toMatchObject({ saveStatus: "saved", saveError: null });
    });

    it("keeps the draft after a failed save, tries again on flush, and sends nothing once saved", async () => {
      backend.save = () => Promise.reject("El servicio necesita un nombre");
      state().updateMeta({ name: " " });
      await vi.advanceTimersByTimeAsync(800);
      expect(state()).toMatchObject({ saveStatus: "error", saveError: "El servicio necesita un nombre" });
      expect(state().draft!.name).toBe(" ");
      backend.save = () => null;
      await state().flush();
      expect(state().saveStatus).toBe("saved");
      await state().flush();
      expect(backend.saves).toHaveLength(2);
    });

    it("asks before a switch would drop edits whose save failed, and stays when told to", async () => {
      backend.save = () => Promise.reject("database is locked");
      state().removeItem("c");
      ask.mockImplementation(async () => false);
      await state().openService(2);
      expect(ask).toHaveBeenCalledWith(expect.stringContaining("No se pudo guardar el servicio: database is locked."), expect.anything());
      expect(state()).toMatchObject({ serviceId: 1, saveStatus: "error" });
      expect(names()).toEqual(["h", "a", "b"]);
      await state().createService({ name: "Nuevo" });
      expect(state().serviceId).toBe(1);
      ask.mockImplementation(async () => true);
      await state().openService(2);
      expect(state()).toMatchObject({ serviceId: 2, saveStatus: "idle", saveError: null });
      expect(backend.saves).toHaveLength(3);
    });

    it("waits for a save still running before a switch, and asks when it failed", async () => {
      const running = deferred();
      backend.save = () => (backend.saves.length === 1 ? running.promise : Promise.reject("database is locked"));
      state().removeItem("c");
      await vi.advanceTimersByTimeAsync(800);
      expect(state().saveStatus).toBe("saving");
      const before = commandCount("get_service");
      const switching = state().openService(2);
      await vi.advanceTimersByTimeAsync(0);
      expect(commandCount("get_service")).toBe(before);
      running.reject("database is locked");
      await switching;
      expect(ask).toHaveBeenCalledWith(expect.stringContaining("No se pudo guardar el servicio: database is locked."), expect.anything());
      expect(state()).toMatchObject({ serviceId: 1, saveStatus: "error" });
      expect(names()).toEqual(["h", "a", "b"]);

      // A running save that succeeds lets the switch go on without a question.
      backend.save = () => null;
      await state().flush();
      const second = deferred();
      backend.save = () => second.promise;
      ask.mockClear();
      state().removeItem("b");
      await vi.advanceTimersByTimeAsync(800);
      const creating = state().createService({ name: "Nuevo" });
      await vi.advanceTimersByTimeAsync(0);
      expect(commandCount("create_service")).toBe(0);
      second.resolve(null);
      await creating;
      expect(ask).not.toHaveBeenCalled();
      expect(state().draft!.name).toBe("Nuevo");
      expect(backend.saves.at(-1)!.items.map((item) => item.uid)).toEqual(["h", "a"]);
    });

    it("deleting the open service drops its pending autosave and empties the live items", async () => {
      state().removeItem("a");
      await state().deleteService(1);
      await vi.advanceTimersByTimeAsync(2000);
      expect(backend.saves).toHaveLength(0);
      expect(liveStore.getState().items).toEqual([]);
      expect(state()).toMatchObject({ serviceId: null, draft: null, saveStatus: "idle" });
    });
  });

  describe("resolve pass", () => {
    it("publishes only the newest pass when an older one answers late", async () => {
      const slow = deferred();
      backend.getSong = ({ id }) => (id === 20 ? slow.promise : song(id as number, "Nueva"));
      void state().addSong(20);
      await vi.advanceTimersByTimeAsync(0);
      state().updateItem(state().draft!.items[4].uid, { payload: { kind: "song", songId: 21 } });
      await vi.advanceTimersByTimeAsync(0);
      expect(liveStore.getState().items.at(-1)!.title).toBe("Nueva");
      slow.resolve(song(20, "Vieja"));
      await vi.advanceTimersByTimeAsync(0);
      expect(liveStore.getState().items.at(-1)!.title).toBe("Nueva");
      expect(liveStore.getState().items).toHaveLength(5);
    });

    it("re-publishes a note or theme change without asking the back end again", async () => {
      const before = commandCount("get_song");
      state().updateItem("a", { overrides: { operatorNotes: "Todos de pie", theme: "builtin-light" } });
      await vi.advanceTimersByTimeAsync(0);
      expect(commandCount("get_song")).toBe(before);
      expect(liveStore.getState().items[1]).toMatchObject({ id: "a", notes: "Todos de pie", themeId: "builtin-light" });
      state().updateMeta({ defaultTheme: "builtin-contrast" });
      await vi.advanceTimersByTimeAsync(0);
      expect(liveStore.getState().items[2].themeId).toBe("builtin-contrast");
    });

    it("re-resolves every song item when the song library version changes, and scripture on a new translation list", async () => {
      const before = commandCount("get_song");
      backend.getSong = () => Promise.reject("Query returned no rows");
      songListStore.setState({ version: songListStore.getState().version + 1 });
      await vi.advanceTimersByTimeAsync(0);
      expect(commandCount("get_song")).toBe(before + 3);
      expect(liveStore.getState().items[1]).toMatchObject({ title: "Canción no disponible", warning: "La canción ya no está en la biblioteca." });
      bibleStore.setState({ translations: [] });
      await vi.advanceTimersByTimeAsync(0);
      expect(commandCount("get_song")).toBe(before + 3);
    });

    it("lists the media once for a pass that needs it, so an announcement gets its image", async () => {
      await state().addItem({ kind: "announcement", title: "Cena", body: "", mediaId: 7, layout: "image_left" });
      await vi.advanceTimersByTimeAsync(0);
      expect(commandCount("list_media")).toBe(1);
      expect(liveStore.getState().items.at(-1)!.slides[0].announcement!.image).toEqual({ src: "asset://localhost/%2Fm%2Fcena.jpg" });
      expect(liveStore.getState().selectedItemId).toBe(state().draft!.items.at(-1)!.uid);
    });
  });

  describe("adding", () => {
    it("returns the existing uid for a song already in the service and selects it", async () => {
      liveStore.getState().selectItem("h");
      expect(await state().addSong(11)).toBe("b");
      expect(state().past).toHaveLength(0);
      expect(liveStore.getState().selectedItemId).toBe("b");
      expect(songIdsOf(state().draft!.items)).toEqual(new Set([10, 11, 12]));
    });

    it("creates a service named after today when none is open; one undo leaves it empty", async () => {
      vi.setSystemTime(new Date(2025, 11, 14, 9, 0));
      await state().deleteService(1);
      const payload: ItemPayload = { kind: "blank" };
      await state().addItem(payload);
      expect(invoke).toHaveBeenCalledWith("create_service", {
        input: { name: "Servicio domingo 14 de diciembre", date: "2025-12-14", defaultTheme: null, notes: null },
      });
      expect(state().draft!.items).toHaveLength(1);
      state().undo();
      expect(state().draft).toMatchObject({ name: "Servicio domingo 14 de diciembre", items: [] });
    });

    it("makes one service for adds that arrive together with none open", async () => {
      await state().deleteService(1);
      await Promise.all([state().addSong(20), state().addSong(20), state().addItem({ kind: "blank" })]);
      expect(commandCount("create_service")).toBe(1);
      expect(state().draft!.items.map((item) => item.payload)).toEqual([{ kind: "song", songId: 20 }, { kind: "blank" }]);
    });

    it("names a service by its date", () => {
      expect(defaultServiceName("2025-12-14")).toBe("Servicio domingo 14 de diciembre");
    });
  });

  it.each([
    ["the newest service with items", [{ id: 5, name: "A", itemCount: 0 }, { id: 6, name: "B", itemCount: 3 }], 6],
    ["the newest when all are empty", [{ id: 5, name: "A", itemCount: 0 }, { id: 6, name: "B", itemCount: 0 }], 5],
    ["nothing without services", [], null],
  ])("checkLatest offers %s", async (_name, summaries, offered) => {
    await state().deleteService(1);
    backend.list = () => summaries;
    await state().checkLatest();
    expect(state().offer?.id ?? null).toBe(offered);
  });
});
