// The songs screen's list redrawn for a new answer: 200 rows (the most one answer holds) with
// details and snippets replace another 200, as one keystroke in the search box does. This times
// the synchronous draw that the keystroke waits for (the rows on screen; the rest follow a frame
// later). jsdom is slower than the program's engine, so this bounds the list's own work from
// above. The p95 of the samples is printed after the run.
import { act, render } from "@testing-library/react";
import { afterAll, bench, describe, vi } from "vitest";
import { answerCommands } from "../test/shellMock";
import type { SongListRow } from "../console/songApi";
import { songListStore } from "../console/songListStore";
import { SongList } from "../screens/songs/SongList";

vi.mock("../shell", () => import("../test/shellMock"));

const rows = (offset: number): SongListRow[] =>
  Array.from({ length: 200 }, (_, i) => ({
    id: offset + i,
    title: `Gracia sublime ${offset + i}`,
    author: i % 5 ? "Marcos Vidal" : null,
    ccli: i % 3 ? String(1000000 + i) : null,
    key: i % 4 ? "G" : null,
    bpm: i % 2 ? 72 : null,
    tags: ["Himnos"],
    updatedAt: 0,
    snippet: `…cantaré de tu [gracia] y tu amor, señor de la [gracia] eterna ${i}…`,
  }));

answerCommands({ list_songs: rows(0), count_songs: 20000, list_song_tags: [{ tag: "Himnos", songs: 900 }] });
const pages = [rows(0), rows(200)];
const noop = () => {};
render(<SongList selectedId={null} onSelect={noop} onNew={noop} onImport={noop} onNotice={noop} />);

const samples: number[] = [];
let turn = 0;

describe("song list", () => {
  bench("draw a new 200-row answer", () => {
    const next = pages[turn++ % 2];
    const started = performance.now();
    act(() => songListStore.setState({ rows: next, loading: false }));
    samples.push(performance.now() - started);
  });
});

afterAll(() => {
  const sorted = samples.slice().sort((a, b) => a - b);
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  console.log(`song list, new 200-row answer: p95 ${p95.toFixed(2)} ms over ${samples.length} samples`);
});
