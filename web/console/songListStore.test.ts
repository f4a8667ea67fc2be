import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answerCommands, invoke, resetShellMock } from "../test/shellMock";
import { blockCode, blockLabel, songListStore } from "./songListStore";
import { snippetParts } from "./SnippetText";

vi.mock("../shell", () => import("../test/shellMock"));

const initial = songListStore.getState();

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const row = (id: number) => ({ id, title: `Canción ${id}`, author: null, ccli: null, key: null, bpm: null, tags: [], updatedAt: 0, snippet: null });

function listQueries() {
  return invoke.mock.calls.filter(([cmd]) => cmd === "list_songs").map(([, args]) => (args as { query: unknown }).query);
}

describe("songListStore", () => {
  beforeEach(() => {
    resetShellMock();
    songListStore.setState({ ...initial }, true);
    answerCommands({ list_songs: [], list_song_tags: [], count_songs: 0 });
  });
  afterEach(() => vi.useRealTimers());

  it("switches between title and relevance as a search starts and ends, and sends blank text as null", async () => {
    const store = songListStore.getState();
    store.setText("g");
    expect(songListStore.getState().sort).toBe("relevance");
    store.setText("   ");
    expect(songListStore.getState().sort).toBe("title");
    store.setSort("recent");
    store.setText("gracia");
    store.setText("");
    expect(songListStore.getState().sort).toBe("recent");
    songListStore.setState({ sort: "relevance", text: "" });
    songListStore.getState().setTag("Adoración");
    await vi.waitFor(() => expect(songListStore.getState().loading).toBe(false));
    expect(listQueries()).toEqual([
      { text: "g", tag: null, sort: "relevance" },
      { text: null, tag: null, sort: "title" },
      { text: null, tag: null, sort: "recent" },
      { text: "gracia", tag: null, sort: "recent" },
      { text: null, tag: null, sort: "recent" },
      { text: null, tag: "Adoración", sort: "title" },
    ]);
  });

  it("applies only the newest request, whether older answers succeed or fail late", async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    const pending = [first, second];
    invoke.mockImplementation(async (cmd: string) => (cmd === "list_songs" ? pending.shift()!.promise : null));
    songListStore.getState().setText("a");
    songListStore.getState().setText("ab");
    first.resolve([row(1)]);
    await Promise.resolve();
    expect(songListStore.getState()).toMatchObject({ rows: [], loading: true });
    second.resolve([row(2)]);
    await vi.waitFor(() => expect(songListStore.getState().loading).toBe(false));
    expect(songListStore.getState().rows).toEqual([row(2)]);

    const old = deferred<unknown>();
    const fresh = deferred<unknown>();
    pending.push(old, fresh);
    songListStore.getState().setText("abc");
    songListStore.getState().setText("abcd");
    fresh.resolve([row(3)]);
    old.reject("la base de datos aún no está lista");
    await vi.waitFor(() => expect(songListStore.getState().rows).toEqual([row(3)]));
    await new Promise((r) => setTimeout(r, 0));
    expect(songListStore.getState().error).toBeNull();
  });

  it("keeps the rows of the last good answer when the newest request fails", async () => {
    songListStore.setState({ rows: [row(7)] });
    invoke.mockImplementation(async () => Promise.reject("error de base de datos: disk I/O error"));
    songListStore.getState().setText("x");
    await vi.waitFor(() => expect(songListStore.getState().loading).toBe(false));
    expect(songListStore.getState()).toMatchObject({ rows: [row(7)], error: "error de base de datos: disk I/O error" });
  });

  it("refresh raises the version, keeps a tag filter that survives in other case and drops a vanished one", async () => {
    answerCommands({ list_songs: [row(1)], list_song_tags: [{ tag: "adoración", songs: 2 }], count_songs: 12 });
    songListStore.setState({ tag: "Adoración" });
    await songListStore.getState().refresh();
    expect(songListStore.getState()).toMatchObject({ tag: "Adoración", total: 12, version: 1, rows: [row(1)] });
    answerCommands({ list_songs: [], list_song_tags: [], count_songs: 11 });
    await songListStore.getState().refresh();
    expect(songListStore.getState()).toMatchObject({ tag: null, total: 11, version: 2 });
    expect(listQueries().at(-1)).toEqual({ text: null, tag: null, sort: "title" });
  });

  it("refresh keeps tags and total when counting fails, and still reloads", async () => {
    songListStore.setState({ tags: [{ tag: "Navidad", songs: 1 }], total: 4 });
    answerCommands({ list_songs: [row(5)], list_song_tags: [], count_songs: () => Promise.reject("la base de datos aún no está lista") });
    await songListStore.getState().refresh();
    expect(songListStore.getState()).toMatchObject({ tags: [{ tag: "Navidad", songs: 1 }], total: 4, version: 1, rows: [row(5)] });
  });
});

describe("block vocabulary and snippets", () => {
  it.each([
    [blockLabel("chorus"), "Coro"],
    [blockLabel("pre_chorus", 1), "Pre-coro 1"],
    [blockLabel("verse", 2), "Estrofa 2"],
    [blockCode({ kind: "ending", number: 2 }), "e2"],
    [blockCode({ kind: "bridge", number: 12 }), "b12"],
  ])("%s", (actual, expected) => expect(actual).toBe(expected));

  it.each([
    ["Cristo [vive] por [siempre]", [["Cristo ", false], ["vive", true], [" por ", false], ["siempre", true]]],
    ["sin marcas", [["sin marcas", false]]],
    ["abierto [sin cierre", [["abierto [sin cierre", false]]],
    ["vacío []", [["vacío ", false], ["", true]]],
  ])("snippet %s", (text, expected) => {
    expect(snippetParts(text).map((part) => [part.text, part.mark])).toEqual(expected);
  });
});
