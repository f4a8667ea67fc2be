import { beforeEach, describe, expect, it, vi } from "vitest";
import { answerCommands, invoke, resetShellMock } from "../test/shellMock";
import { buildSongSlides, resolveServiceItem, splitSlideBreaks, type MediaIndex } from "./itemResolver";
import type { MediaRow } from "./mediaApi";
import type { ItemPayload, ItemRecord } from "./serviceItems";
import type { LyricBlock, Song } from "./songApi";

vi.mock("../shell", () => import("../test/shellMock"));

const block = (kind: LyricBlock["kind"], number: number, ...lines: string[]): LyricBlock => ({ kind, number, lines });

const song: Song = {
  id: 4,
  title: "Cristo vive",
  altTitle: null,
  author: "Marcos Witt",
  copyright: null,
  ccli: null,
  key: null,
  bpm: null,
  tags: [],
  notes: null,
  verseOrder: ["v1", "c1", "v1"],
  blocks: [block("verse", 1, "Uno", "---", "Dos"), block("chorus", 1, "Coro uno")],
};

const photo: MediaRow = {
  id: 12,
  kind: "image",
  name: "Amanecer",
  path: "/media/amanecer.jpg",
  thumbPath: null,
  width: 1920,
  height: 1080,
  sizeBytes: 1000,
  folderId: null,
  tags: [],
  createdAt: 0,
};
const clip: MediaRow = { ...photo, id: 13, kind: "video", name: "Intro", path: "/media/intro.mp4" };
const trailer: MediaRow = { ...clip, id: 14, name: "Avance", path: "/media/avance.mp4", thumbPath: "/media/thumbs/avance.jpg" };
const media: MediaIndex = new Map([
  [12, photo],
  [13, clip],
  [14, trailer],
]);
const photoSrc = "asset://localhost/%2Fmedia%2Famanecer.jpg";

const passage = {
  title: "Juan 3:16-17",
  subtitle: "RVR1960",
  slides: [
    { label: "3:16", lines: ["Porque de tal manera…"], reference: "Juan 3:16" },
    { label: "3:17", lines: ["Porque no envió Dios…"], reference: "Juan 3:17" },
  ],
};

const item = (payload: ItemPayload, overrides = {}): ItemRecord => ({ uid: "u1", payload, overrides });

describe("resolveServiceItem", () => {
  beforeEach(() => {
    resetShellMock();
    answerCommands({
      get_song: ({ id }: Record<string, unknown>) => (id === 4 ? song : id === 5 ? Promise.reject("la base de datos aún no está lista") : Promise.reject("Query returned no rows")),
      build_scripture: ({ request }: Record<string, unknown>) =>
        (request as { translation: string }).translation === "RVR1960" ? passage : Promise.reject("La traducción no está instalada"),
    });
  });

  const cases: [string, ItemPayload, object][] = [
    [
      "song in verse order, cut at ---",
      { kind: "song", songId: 4 },
      {
        kind: "song",
        title: "Cristo vive",
        subtitle: "Marcos Witt",
        slides: [
          { id: "song-u1-0-v1-0", kind: "verse", label: "Estrofa 1 (1/2)", lines: ["Uno"] },
          { id: "song-u1-0-v1-1", kind: "verse", label: "Estrofa 1 (2/2)", lines: ["Dos"] },
          { id: "song-u1-1-c1-0", kind: "chorus", label: "Coro 1", lines: ["Coro uno"] },
          { id: "song-u1-2-v1-0", kind: "verse", label: "Estrofa 1 (1/2)", lines: ["Uno"] },
          { id: "song-u1-2-v1-1", kind: "verse", label: "Estrofa 1 (2/2)", lines: ["Dos"] },
        ],
      },
    ],
    [
      "deleted song",
      { kind: "song", songId: 99 },
      { kind: "song", title: "Canción no disponible", slides: [], warning: "La canción ya no está en la biblioteca." },
    ],
    [
      "song that cannot be read now names its own failure",
      { kind: "song", songId: 5 },
      { kind: "song", title: "Canción no disponible", slides: [], warning: "la base de datos aún no está lista" },
    ],
    [
      "scripture",
      { kind: "scripture", translation: "RVR1960", secondary: null, book: 43, segments: [], mode: { kind: "verses", count: 1 } },
      {
        kind: "scripture",
        title: "Juan 3:16-17",
        subtitle: "RVR1960",
        slides: [
          { id: "u1-0", kind: "scripture", label: "3:16", lines: ["Porque de tal manera…"], reference: "Juan 3:16" },
          { id: "u1-1", kind: "scripture", label: "3:17", lines: ["Porque no envió Dios…"], reference: "Juan 3:17" },
        ],
      },
    ],
    [
      "scripture of a translation no longer installed",
      { kind: "scripture", translation: "XYZ", secondary: null, book: 1, segments: [], mode: { kind: "verses", count: 2 } },
      { kind: "scripture", title: "Pasaje (XYZ)", slides: [], warning: "La traducción XYZ no está instalada o no tiene ese pasaje." },
    ],
    [
      "image",
      { kind: "image", mediaId: 12 },
      {
        kind: "image",
        title: "Amanecer",
        subtitle: "Imagen",
        slides: [{ id: "u1-0", kind: "image", label: "Amanecer", lines: [], media: { kind: "image", src: photoSrc, fit: "cover" }, props: null, thumbnail: photoSrc }],
      },
    ],
    [
      "video",
      { kind: "video", mediaId: 13 },
      {
        kind: "video",
        title: "Intro",
        subtitle: "Video",
        slides: [
          { id: "u1-0", kind: "video", label: "Intro", lines: [], media: { kind: "video", src: "http://127.0.0.1:4000/t0k/%2Fmedia%2Fintro.mp4", fit: "cover" }, props: null },
        ],
      },
    ],
    [
      "video with a thumbnail",
      { kind: "video", mediaId: 14 },
      {
        kind: "video",
        title: "Avance",
        subtitle: "Video",
        slides: [
          {
            id: "u1-0",
            kind: "video",
            label: "Avance",
            lines: [],
            media: { kind: "video", src: "http://127.0.0.1:4000/t0k/%2Fmedia%2Favance.mp4", fit: "cover" },
            props: null,
            thumbnail: "asset://localhost/%2Fmedia%2Fthumbs%2Favance.jpg",
          },
        ],
      },
    ],
    ["missing image", { kind: "image", mediaId: 40 }, { kind: "image", title: "Imagen no disponible", slides: [], warning: "El archivo ya no está en la biblioteca de medios." }],
    ["missing video", { kind: "video", mediaId: 41 }, { kind: "video", title: "Video no disponible", slides: [], warning: "El archivo ya no está en la biblioteca de medios." }],
    [
      "text",
      { kind: "text", title: "Bienvenida", slides: [{ lines: ["Hola"] }, { lines: [] }, { lines: ["A", "B"] }] },
      {
        kind: "text",
        title: "Bienvenida",
        slides: [
          { id: "u1-0", kind: "text", label: "Diapositiva 1", lines: ["Hola"] },
          { id: "u1-1", kind: "text", label: "Diapositiva 2", lines: [] },
          { id: "u1-2", kind: "text", label: "Diapositiva 3", lines: ["A", "B"] },
        ],
      },
    ],
    [
      "countdown of minutes without a message",
      { kind: "countdown", title: "Inicio", message: "", target: { mode: "duration", minutes: 5 } },
      {
        kind: "countdown",
        title: "Inicio",
        subtitle: "5 min",
        slides: [{ id: "u1-0", kind: "countdown", label: "Inicio", lines: [], countdown: { mode: "duration", minutes: 5 } }],
      },
    ],
    [
      "countdown to a time",
      { kind: "countdown", title: "Inicio", message: "Comenzamos en", target: { mode: "at", time: "10:30" } },
      {
        kind: "countdown",
        title: "Inicio",
        subtitle: "Hasta las 10:30",
        slides: [{ id: "u1-0", kind: "countdown", label: "Inicio", lines: ["Comenzamos en"], countdown: { mode: "at", time: "10:30" } }],
      },
    ],
    ["header", { kind: "header", title: "Alabanza" }, { kind: "header", title: "Alabanza", slides: [] }],
    [
      "blank",
      { kind: "blank" },
      { kind: "blank", title: "En blanco", slides: [{ id: "u1-0", kind: "blank", label: "En blanco", lines: [], media: null, props: null }] },
    ],
    [
      "logo",
      { kind: "logo" },
      { kind: "logo", title: "Logo", slides: [{ id: "u1-0", kind: "logo", label: "Logo", lines: [], media: null, props: { kind: "logo" } }] },
    ],
    [
      "announcement with its image and an empty title",
      { kind: "announcement", title: "", body: "Cena el sábado", mediaId: 12, layout: "image_left" },
      {
        kind: "announcement",
        title: "Anuncio",
        subtitle: "Anuncio",
        slides: [
          {
            id: "u1-0",
            kind: "announcement",
            label: "Anuncio",
            lines: [],
            announcement: { title: "", body: "Cena el sábado", image: { src: photoSrc }, layout: "image_left" },
          },
        ],
      },
    ],
    [
      "announcement whose image is gone falls back to text",
      { kind: "announcement", title: "Cena", body: "", mediaId: 50, layout: "image_background" },
      {
        kind: "announcement",
        title: "Cena",
        subtitle: "Anuncio",
        warning: "La imagen del anuncio ya no está en la biblioteca de medios: se muestra solo el texto.",
        slides: [
          { id: "u1-0", kind: "announcement", label: "Cena", lines: [], announcement: { title: "Cena", body: "", image: null, layout: "text_only" } },
        ],
      },
    ],
  ];

  it.each(cases)("%s", async (_name, payload, expected) => {
    expect(await resolveServiceItem(item(payload), media)).toStrictEqual({ id: "u1", ...expected });
  });

  it("carries a non-empty operator note and sends the passage request without the kind", async () => {
    const payload: ItemPayload = { kind: "scripture", translation: "RVR1960", secondary: "KJV", book: 43, segments: [], mode: { kind: "length", maxChars: 200 } };
    const noted = await resolveServiceItem(item(payload, { operatorNotes: "Leer despacio" }), new Map());
    expect(noted.notes).toBe("Leer despacio");
    expect(invoke).toHaveBeenCalledWith("build_scripture", {
      request: { translation: "RVR1960", secondary: "KJV", book: 43, segments: [], mode: { kind: "length", maxChars: 200 } },
    });
    expect(await resolveServiceItem(item({ kind: "blank" }, { operatorNotes: "" }), new Map())).not.toHaveProperty("notes");
  });
});

describe("song slides", () => {
  const ids = (slides: { id: string }[]) => slides.map((slide) => slide.id);
  const blocks = [block("pre_chorus", 1, "P"), block("chorus", 1, "C"), block("bridge", 1, "B")];

  it.each([
    [[], ["song-k-0-p1-0", "song-k-1-c1-0", "song-k-2-b1-0"]],
    [["p1", "c1", "b1", "c1"], ["song-k-0-p1-0", "song-k-1-c1-0", "song-k-2-b1-0", "song-k-3-c1-0"]],
    [["p1", "x9", "c1"], ["song-k-0-p1-0", "song-k-2-c1-0"]],
  ])("verse order %j", (order, expected) => {
    expect(ids(buildSongSlides("k", blocks, order))).toEqual(expected);
  });

  it("lets the later of two blocks with one code stand for it, and a break-only block gives nothing", () => {
    const slides = buildSongSlides("k", [block("verse", 1, "old"), block("verse", 1, "new"), block("chorus", 1, "---")], []);
    expect(slides.map((slide) => slide.lines)).toEqual([["new"], ["new"]]);
  });

  it.each([
    [["A", "B", "---", "C", "D"], [["A", "B"], ["C", "D"]]],
    [["A", " --- ", "B"], [["A"], ["B"]]],
    [["---"], []],
    [["A", "", "B"], [["A", "", "B"]]],
    [["---", "A", "---", "---"], [["A"]]],
  ])("splitSlideBreaks %j", (lines, parts) => {
    expect(splitSlideBreaks(lines)).toEqual(parts);
  });
});
