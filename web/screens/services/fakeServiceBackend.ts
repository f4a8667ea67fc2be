// Tests only: an in-memory back end for the service and song commands, answering through the
// shell mock.
import type { ItemRecord } from "../../console/serviceItems";
import { answerCommands, invoke } from "../../test/shellMock";

type Args = Record<string, unknown>;

export interface FakeService {
  meta: { id: number; uuid: string; name: string; date: string | null; defaultTheme: string | null; notes: string | null; createdAt: number; updatedAt: number };
  items: ItemRecord[];
}

export interface FakeSong {
  id: number;
  title: string;
  author: string | null;
  key?: string | null;
  tags?: string[];
  snippet?: string | null;
}

export function fakeServiceBackend(options: { services?: FakeService[]; songs?: FakeSong[]; extra?: Record<string, unknown> } = {}) {
  const services = new Map((options.services ?? []).map((service) => [service.meta.id, structuredClone(service)]));
  const songs = options.songs ?? [];
  let nextId = Math.max(0, ...services.keys()) + 1;
  let updated = 100;
  const summaries = () =>
    [...services.values()]
      .sort((a, b) => b.meta.updatedAt - a.meta.updatedAt)
      .map((service) => ({ ...service.meta, itemCount: service.items.length }));
  const missing = () => Promise.reject("El servicio no existe");
  answerCommands({
    list_services: () => summaries(),
    get_service: ({ id }: Args) => structuredClone(services.get(id as number)) ?? missing(),
    create_service: ({ input }: Args) => {
      const id = nextId++;
      const header = input as Pick<FakeService["meta"], "name" | "date" | "defaultTheme" | "notes">;
      const service = { meta: { ...header, id, uuid: `u-${id}`, createdAt: updated, updatedAt: updated++ }, items: [] };
      services.set(id, service);
      return structuredClone(service);
    },
    save_service: ({ id, input, items }: Args) => {
      const service = services.get(id as number);
      if (!service) return Promise.reject("El servicio ya no existe");
      Object.assign(service.meta, input, { updatedAt: updated++ });
      service.items = structuredClone(items as ItemRecord[]);
      return null;
    },
    duplicate_service: ({ id, input }: Args) => {
      const source = services.get(id as number);
      if (!source) return missing();
      const copy = structuredClone(source);
      const header = input as FakeService["meta"];
      const newId = nextId++;
      copy.meta = {
        ...copy.meta,
        id: newId,
        uuid: `u-${newId}`,
        name: header.name,
        date: header.date,
        defaultTheme: header.defaultTheme ?? source.meta.defaultTheme,
        notes: header.notes ?? source.meta.notes,
        updatedAt: updated++,
      };
      services.set(newId, copy);
      return newId;
    },
    delete_service: ({ id }: Args) => (services.delete(id as number) ? null : missing()),
    list_songs: () => songs.map((song) => ({ ccli: null, bpm: null, updatedAt: 0, key: null, tags: [], snippet: null, ...song })),
    get_song: ({ id }: Args) => {
      const song = songs.find((row) => row.id === id);
      if (!song) return Promise.reject("Query returned no rows");
      return { ...song, altTitle: null, copyright: null, ccli: null, key: null, bpm: null, tags: [], notes: null, verseOrder: [], blocks: [{ kind: "verse", number: 1, lines: [song.title] }] };
    },
    list_media: [],
    ...options.extra,
  });
  return {
    services,
    calls: (name: string) => invoke.mock.calls.filter(([cmd]) => cmd === name).map(([, args]) => args as Args),
  };
}

export function fakeService(id: number, name: string, items: ItemRecord[] = [], fields: Partial<FakeService["meta"]> = {}): FakeService {
  return { meta: { id, uuid: `u-${id}`, name, date: null, defaultTheme: null, notes: null, createdAt: id, updatedAt: id, ...fields }, items };
}
