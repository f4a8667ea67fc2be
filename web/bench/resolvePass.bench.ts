// Opening a 200-item service (60 songs) in the service store: one get_service, a resolve pass
// over every item and the publish to the live store. Commands answer at once, so this measures
// the console's own work. The p95 of the samples is printed after the run.
import { afterAll, bench, describe, vi } from "vitest";
import { answerCommands } from "../test/shellMock";
import type { ItemPayload, ItemRecord } from "../console/serviceItems";
import { serviceStore } from "../console/serviceStore";

vi.mock("../shell", () => import("../test/shellMock"));

const lines = (n: number, word: string) => Array.from({ length: n }, (_, i) => `${word} línea ${i + 1} de la canción`);

function song(id: number) {
  return {
    id,
    title: `Canción ${id}`,
    author: "Autor",
    verseOrder: ["v1", "c1", "v2", "c1", "b1", "c1"],
    blocks: [
      { kind: "verse", number: 1, lines: [...lines(4, "a"), "---", ...lines(4, "b")] },
      { kind: "verse", number: 2, lines: lines(4, "c") },
      { kind: "chorus", number: 1, lines: [...lines(4, "d"), "---", ...lines(2, "e")] },
      { kind: "bridge", number: 1, lines: lines(4, "f") },
    ],
  };
}

function payload(i: number): ItemPayload {
  if (i % 10 < 3) return { kind: "song", songId: i };
  switch (i % 10) {
    case 3:
      return { kind: "header", title: `Sección ${i}` };
    case 4:
      return { kind: "text", title: `Texto ${i}`, slides: [{ lines: lines(3, "t") }, { lines: lines(2, "u") }] };
    case 5:
      return { kind: "scripture", translation: "RVR1960", secondary: null, book: 43, segments: [], mode: { kind: "verses", count: 2 } };
    case 6:
      return { kind: "image", mediaId: i };
    case 7:
      return { kind: "announcement", title: `Anuncio ${i}`, body: "Texto", mediaId: i - 1, layout: "image_left" };
    case 8:
      return { kind: "countdown", title: "Inicio", message: "", target: { mode: "duration", minutes: 5 } };
    default:
      return i % 20 === 9 ? { kind: "blank" } : { kind: "logo" };
  }
}

const items: ItemRecord[] = Array.from({ length: 200 }, (_, i) => ({ uid: `item-${i}`, payload: payload(i), overrides: {} }));
const media = items.flatMap((item) =>
  item.payload.kind === "image" ? [{ id: item.payload.mediaId, kind: "image", name: `Imagen ${item.payload.mediaId}`, path: `/m/${item.payload.mediaId}.jpg` }] : [],
);
const passage = {
  title: "Juan 3",
  subtitle: "RVR1960",
  slides: Array.from({ length: 8 }, (_, i) => ({ label: `3:${i + 1}`, lines: lines(3, "v"), reference: `Juan 3:${i + 1}` })),
};

answerCommands({
  get_service: { meta: { id: 1, uuid: "u", name: "Domingo", date: null, defaultTheme: null, notes: null, createdAt: 0, updatedAt: 0 }, items },
  get_song: ({ id }: Record<string, unknown>) => song(id as number),
  build_scripture: passage,
  list_media: media,
});

const initial = serviceStore.getState();
const samples: number[] = [];

describe("service store", () => {
  bench("open and resolve a 200-item service with 60 songs", async () => {
    serviceStore.setState({ ...initial }, true);
    const started = performance.now();
    await serviceStore.getState().openService(1);
    samples.push(performance.now() - started);
  });
});

afterAll(() => {
  const sorted = samples.slice().sort((a, b) => a - b);
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  const songs = items.filter((item) => item.payload.kind === "song").length;
  console.log(`resolve pass: ${items.length} items, ${songs} songs, ${sorted.length} samples, p95 ${p95.toFixed(2)} ms`);
});
