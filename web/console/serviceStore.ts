// The open service as an editable draft: undo and redo, coalescing of rapid edits, autosave and
// the resolve pass that publishes its items to the live store.
import { create } from "zustand";
import { errorMessage, forwardClientLog } from "../windows/ipc";
import { bibleStore } from "./bibleStore";
import { loadMediaById, refersToMedia, resolveServiceItem, type MediaIndex, type ResolvedItem } from "./itemResolver";
import { liveStore } from "./liveStore";
import { confirmDialog } from "./nativeDialogs";
import { serviceApi, type ServiceInput, type ServiceSummary } from "./serviceApi";
import type { ItemKind, ItemOverrides, ItemPayload, ItemRecord } from "./serviceItems";
import { songListStore } from "./songListStore";

export const HISTORY_LIMIT = 100;
export const AUTOSAVE_MS = 800;
export const COALESCE_MS = 1200;

export type SaveStatus = "idle" | "dirty" | "saving" | "saved" | "error";

export interface ServiceDraft {
  name: string;
  date: string | null;
  defaultTheme: string | null;
  notes: string | null;
  items: ItemRecord[];
}

export interface ItemChange {
  payload?: ItemPayload;
  overrides?: ItemOverrides;
}

export const saveStatusText: Record<SaveStatus, string> = {
  idle: "",
  dirty: "Cambios sin guardar…",
  saving: "Guardando…",
  saved: "Guardado",
  error: "Error al guardar",
};

export const NO_SERVICE_OPEN = "No hay un servicio abierto";

interface ServiceState {
  serviceId: number | null;
  draft: ServiceDraft | null;
  saveStatus: SaveStatus;
  saveError: string | null;
  past: ServiceDraft[];
  future: ServiceDraft[];
  summaries: ServiceSummary[];
  offer: ServiceSummary | null;
  refreshList(): Promise<void>;
  checkLatest(): Promise<void>;
  dismissOffer(): void;
  createService(fields?: Partial<ServiceInput>): Promise<void>;
  openService(id: number): Promise<void>;
  closeService(): Promise<void>;
  duplicateService(id: number, input: ServiceInput): Promise<number>;
  deleteService(id: number): Promise<void>;
  updateMeta(fields: Partial<ServiceInput>): void;
  addItem(payload: ItemPayload, overrides?: ItemOverrides): Promise<string>;
  addSong(songId: number): Promise<string>;
  removeItem(uid: string): void;
  moveItem(from: number, to: number): void;
  updateItem(uid: string, change: ItemChange): void;
  undo(): void;
  redo(): void;
  refreshKinds(kinds: ItemKind[]): void;
  flush(): Promise<void>;
}

// Working state of the one console; not part of what views observe.
const work = {
  resolved: new Map<string, ResolvedItem>(),
  stale: new Set<string>(),
  pendingSelection: null as string | null,
  generation: 0,
  timer: null as ReturnType<typeof setTimeout> | null,
  lastKey: null as string | null,
  lastTime: 0,
  saveRequest: 0,
  // The save under way, which a flush waits for before it decides anything.
  saving: null as Promise<void> | null,
  // The service that an add with nothing open is creating; later adds wait for the same one.
  creating: null as Promise<void> | null,
};

export function todayIso(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

export function defaultServiceName(date: string | null): string {
  const [year, month, day] = (date ?? todayIso()).split("-").map(Number);
  const text = new Date(year, month - 1, day).toLocaleDateString("es-MX", { weekday: "long", day: "numeric", month: "long" });
  return `Servicio ${text.replace(",", "")}`;
}

export function discardQuestion(error: string | null): string {
  const reason = error ? `: ${error}` : "";
  return `No se pudo guardar el servicio${reason}. Si continúas se perderán los cambios. ¿Continuar de todos modos?`;
}

// Work that nobody awaits is logged like any other unhandled failure of the console.
function inBackground(work: Promise<unknown>): void {
  work.catch((error: unknown) => {
    const text = error instanceof Error ? `${error.message}\n${error.stack ?? ""}` : String(error);
    forwardClientLog("error", `[main] promesa rechazada: ${text}`);
  });
}

const payloadText = (item: ItemRecord) => JSON.stringify(item.payload);

// Marks the items of `next` that are new or whose payload differs from `current`.
function markChanged(next: ItemRecord[], current: ItemRecord[]): void {
  const before = new Map(current.map((item) => [item.uid, item]));
  for (const item of next) {
    const old = before.get(item.uid);
    if (!old || (old.payload !== item.payload && payloadText(old) !== payloadText(item))) work.stale.add(item.uid);
  }
}

const headerOf = (draft: ServiceDraft): ServiceInput => ({
  name: draft.name,
  date: draft.date,
  defaultTheme: draft.defaultTheme,
  notes: draft.notes,
});

export const serviceStore = create<ServiceState>()((set, get) => {
  function cancelAutosave(): void {
    if (work.timer !== null) clearTimeout(work.timer);
    work.timer = null;
  }

  function restartAutosave(): void {
    cancelAutosave();
    work.timer = setTimeout(() => {
      work.timer = null;
      void get().flush();
    }, AUTOSAVE_MS);
  }

  function openDraft(): ServiceDraft {
    const draft = get().draft;
    if (!draft) throw new Error(NO_SERVICE_OPEN);
    return draft;
  }

  function commit(next: ServiceDraft, key: string | null): void {
    const { draft, past } = get();
    if (!draft) return;
    const now = Date.now();
    const coalesce = key !== null && key === work.lastKey && now - work.lastTime < COALESCE_MS;
    work.lastKey = key;
    work.lastTime = now;
    markChanged(next.items, draft.items);
    set({
      draft: next,
      past: coalesce ? past : [...past, draft].slice(-HISTORY_LIMIT),
      future: [],
      saveStatus: "dirty",
      saveError: null,
    });
    restartAutosave();
    inBackground(resolvePass(false));
  }

  function publish(reset: boolean): void {
    const draft = get().draft;
    const items: ResolvedItem[] = [];
    for (const item of draft?.items ?? []) {
      const cached = work.resolved.get(item.uid);
      if (!cached) continue;
      const { notes: _notes, themeId: _themeId, ...entry } = cached;
      const published: ResolvedItem = entry;
      const note = item.overrides?.operatorNotes;
      if (typeof note === "string" && note !== "") published.notes = note;
      const theme = item.overrides?.theme || draft?.defaultTheme;
      if (theme) published.themeId = theme;
      items.push(published);
    }
    liveStore.getState().syncItems(items, { reset });
  }

  async function resolvePass(reset: boolean): Promise<void> {
    const generation = ++work.generation;
    const draft = get().draft;
    if (!draft) return;
    const present = new Set(draft.items.map((item) => item.uid));
    for (const uid of work.resolved.keys()) if (!present.has(uid)) work.resolved.delete(uid);
    const todo = draft.items.filter((item) => !work.resolved.has(item.uid) || work.stale.has(item.uid));
    if (todo.length > 0) {
      const media: MediaIndex = todo.some((item) => refersToMedia(item.payload)) ? await loadMediaById() : new Map();
      const results = await Promise.all(todo.map((item) => resolveServiceItem(item, media)));
      // A newer pass resolves the same items again; this one's results are dropped whole.
      if (generation !== work.generation) return;
      results.forEach((result, i) => {
        work.resolved.set(todo[i].uid, result);
        work.stale.delete(todo[i].uid);
      });
    }
    publish(reset);
    const pending = work.pendingSelection;
    if (pending !== null && work.resolved.has(pending)) {
      if (work.resolved.get(pending)!.slides.length > 0) liveStore.getState().selectItem(pending);
      work.pendingSelection = null;
    }
  }

  function closeOpen(): void {
    cancelAutosave();
    work.resolved.clear();
    work.stale.clear();
    work.generation += 1;
    work.saveRequest += 1;
    set({ serviceId: null, draft: null, saveStatus: "idle", saveError: null, past: [], future: [] });
    liveStore.getState().syncItems([], { reset: true });
  }

  async function load(id: number): Promise<void> {
    const service = await serviceApi.get(id);
    cancelAutosave();
    work.resolved.clear();
    work.stale.clear();
    work.lastKey = null;
    work.saveRequest += 1;
    const { meta, items } = service;
    set({
      serviceId: meta.id,
      draft: { name: meta.name, date: meta.date, defaultTheme: meta.defaultTheme, notes: meta.notes, items },
      saveStatus: "idle",
      saveError: null,
      past: [],
      future: [],
      offer: null,
    });
    await resolvePass(true);
  }

  // After a flush whose save failed, replacing the draft would drop those edits: ask first.
  async function mayReplaceDraft(): Promise<boolean> {
    const { draft, saveStatus, saveError } = get();
    if (!draft || saveStatus !== "error") return true;
    return confirmDialog(discardQuestion(saveError), {
      title: "Cambios sin guardar",
      kind: "warning",
      okLabel: "Continuar",
      cancelLabel: "Cancelar",
    });
  }

  // Every caller that finds nothing open shares one creation, so two quick adds make one service.
  function ensureService(): Promise<void> {
    work.creating ??= get()
      .createService()
      .finally(() => {
        work.creating = null;
      });
    return work.creating;
  }

  async function waitForSave(): Promise<void> {
    for (let running = work.saving; running !== null; running = work.saving) {
      await running;
      if (work.saving === running) work.saving = null;
    }
  }

  async function save(serviceId: number, draft: ServiceDraft): Promise<void> {
    const request = ++work.saveRequest;
    set({ saveStatus: "saving" });
    try {
      await serviceApi.save(serviceId, headerOf(draft), draft.items);
      // A reply to a save that a newer save (or another service) overtook changes nothing.
      if (request !== work.saveRequest) return;
      set(get().draft === draft ? { saveStatus: "saved", saveError: null } : { saveStatus: "dirty" });
      inBackground(get().refreshList());
    } catch (error) {
      if (request !== work.saveRequest) return;
      set({ saveStatus: "error", saveError: errorMessage(error) });
    }
  }

  function step(from: "past" | "future"): void {
    const state = get();
    const current = state.draft;
    const source = state[from];
    if (!current || source.length === 0) return;
    const target = from === "past" ? source[source.length - 1] : source[0];
    markChanged(target.items, current.items);
    work.lastKey = null;
    if (from === "past") {
      set({ draft: target, past: source.slice(0, -1), future: [current, ...state.future].slice(0, HISTORY_LIMIT), saveStatus: "dirty" });
    } else {
      set({ draft: target, future: source.slice(1), past: [...state.past, current].slice(-HISTORY_LIMIT), saveStatus: "dirty" });
    }
    restartAutosave();
    inBackground(resolvePass(false));
  }

  return {
    serviceId: null,
    draft: null,
    saveStatus: "idle",
    saveError: null,
    past: [],
    future: [],
    summaries: [],
    offer: null,

    refreshList: async () => {
      set({ summaries: await serviceApi.list() });
    },

    checkLatest: async () => {
      if (get().serviceId !== null) return;
      const summaries = await serviceApi.list();
      set({ summaries });
      if (get().serviceId !== null) return;
      set({ offer: summaries.find((summary) => summary.itemCount > 0) ?? summaries[0] ?? null });
    },

    dismissOffer: () => set({ offer: null }),

    createService: async (fields = {}) => {
      await get().flush();
      if (!(await mayReplaceDraft())) return;
      const date = "date" in fields ? (fields.date ?? null) : todayIso();
      const name = fields.name?.trim() || defaultServiceName(date);
      const service = await serviceApi.create({ name, date, defaultTheme: fields.defaultTheme ?? null, notes: fields.notes ?? null });
      await get().refreshList();
      await load(service.meta.id);
    },

    openService: async (id) => {
      if (get().serviceId === id) return;
      await get().flush();
      if (!(await mayReplaceDraft())) return;
      await load(id);
    },

    closeService: async () => {
      await get().flush();
      if (get().serviceId !== null) closeOpen();
    },

    duplicateService: async (id, input) => {
      await get().flush();
      const newId = await serviceApi.duplicate(id, input);
      await get().refreshList();
      return newId;
    },

    deleteService: async (id) => {
      if (get().serviceId === id) closeOpen();
      await serviceApi.remove(id);
      await get().refreshList();
    },

    updateMeta: (fields) => {
      const draft = openDraft();
      commit({ ...draft, ...fields, items: draft.items }, `meta:${Object.keys(fields).join(",")}`);
    },

    addItem: async (payload, overrides = {}) => {
      if (!get().draft) await ensureService();
      const draft = openDraft();
      if (payload.kind === "song") {
        const existing = draft.items.find((item) => item.payload.kind === "song" && item.payload.songId === payload.songId);
        if (existing) {
          if ((work.resolved.get(existing.uid)?.slides.length ?? 0) > 0) liveStore.getState().selectItem(existing.uid);
          return existing.uid;
        }
      }
      const uid = crypto.randomUUID();
      work.pendingSelection = uid;
      commit({ ...draft, items: [...draft.items, { uid, payload, overrides }] }, null);
      return uid;
    },

    addSong: (songId) => get().addItem({ kind: "song", songId }),

    removeItem: (uid) => {
      const draft = openDraft();
      commit({ ...draft, items: draft.items.filter((item) => item.uid !== uid) }, null);
    },

    moveItem: (from, to) => {
      const draft = openDraft();
      const count = draft.items.length;
      if (from === to || from < 0 || to < 0 || from >= count || to >= count) return;
      const items = draft.items.slice();
      const [moved] = items.splice(from, 1);
      items.splice(to, 0, moved);
      commit({ ...draft, items }, null);
    },

    updateItem: (uid, change) => {
      const draft = openDraft();
      const items = draft.items.map((item) =>
        item.uid === uid ? { ...item, payload: change.payload ?? item.payload, overrides: change.overrides ?? item.overrides } : item,
      );
      commit({ ...draft, items }, `item:${uid}`);
    },

    undo: () => step("past"),
    redo: () => step("future"),

    refreshKinds: (kinds) => {
      const draft = get().draft;
      for (const item of draft?.items ?? []) if (kinds.includes(item.payload.kind)) work.stale.add(item.uid);
      inBackground(resolvePass(false));
    },

    // A save still running is waited for first: its outcome decides whether there is anything
    // left to save, and a caller about to replace the draft learns whether it failed.
    flush: async () => {
      cancelAutosave();
      await waitForSave();
      const { serviceId, draft, saveStatus } = get();
      if (serviceId === null || !draft || (saveStatus !== "dirty" && saveStatus !== "error")) return;
      const running = save(serviceId, draft);
      work.saving = running;
      await running;
      if (work.saving === running) work.saving = null;
    },
  };
});

// Library changes re-resolve the items that show them.
let seenSongVersion = songListStore.getState().version;
songListStore.subscribe((state) => {
  if (state.version === seenSongVersion) return;
  seenSongVersion = state.version;
  serviceStore.getState().refreshKinds(["song"]);
});
let seenTranslations = bibleStore.getState().translations;
bibleStore.subscribe((state) => {
  if (state.translations === seenTranslations) return;
  seenTranslations = state.translations;
  serviceStore.getState().refreshKinds(["scripture"]);
});

// The song ids of the open service, recomputed only when its items list changes.
const songIdCache = new WeakMap<ItemRecord[], Set<number>>();
const noSongs = new Set<number>();

export function songIdsOf(items: ItemRecord[] | undefined): Set<number> {
  if (!items) return noSongs;
  let ids = songIdCache.get(items);
  if (!ids) {
    ids = new Set(items.flatMap((item) => (item.payload.kind === "song" ? [item.payload.songId] : [])));
    songIdCache.set(items, ids);
  }
  return ids;
}

export function useSongsInService(): Set<number> {
  return songIdsOf(serviceStore((state) => state.draft?.items));
}
