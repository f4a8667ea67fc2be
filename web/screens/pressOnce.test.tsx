// A double press of a button that creates or adds makes one record, and the button stays
// disabled while its call runs.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { liveStore } from "../console/liveStore";
import { serviceStore } from "../console/serviceStore";
import { themeStore } from "../console/themeStore";
import { defaultTheme } from "../renderer/frame";
import { answerCommands, invoke, resetShellMock } from "../test/shellMock";
import { LowerThirdsPanel } from "./live/LowerThirdsPanel";
import { ServiceEditor } from "./services/ServiceEditor";
import { QuickSongSearch } from "./songs/QuickSongSearch";
import { SongEditor } from "./songs/SongEditor";
import { SongList } from "./songs/SongList";
import { ThemesScreen } from "./themes/ThemesScreen";

vi.mock("../shell", () => import("../test/shellMock"));

type Args = Record<string, unknown>;
const initialService = serviceStore.getState();
const count = (name: string) => invoke.mock.calls.filter(([cmd]) => cmd === name).length;
const later = <T,>(value: T) => new Promise<T>((resolve) => setTimeout(() => resolve(value), 20));

const themeRow = { id: 1, uuid: "builtin-classic", name: "Clásico oscuro", builtin: true, theme: defaultTheme, updatedAt: 1 };
const service = { meta: { id: 5, uuid: "s", name: "Servicio", date: null, defaultTheme: null, notes: null, createdAt: 1, updatedAt: 1 }, items: [] };
const songRow = { id: 3, title: "Cristo vive", author: null, ccli: null, key: null, bpm: null, tags: [], updatedAt: 0, snippet: null };
const editable = { ...songRow, altTitle: null, copyright: null, notes: null, verseOrder: [], blocks: [], lyrics: "[Coro]\nCristo vive" };

function backend() {
  answerCommands({
    list_themes: { themes: [themeRow], defaultUuid: "builtin-classic" },
    save_theme: ({ name, theme }: Args) => later({ ...themeRow, id: 9, uuid: "u-9", builtin: false, name, theme }),
    duplicate_theme: ({ name }: Args) => later({ ...themeRow, id: 9, uuid: "u-9", builtin: false, name }),
    list_media: [],
    list_lower_thirds: [],
    add_lower_third: () => later({ id: 1, label: "Juan", name: "Juan", role: null, messageTitle: null }),
    create_service: () => later(service),
    get_service: service,
    list_services: [],
    get_song: { title: "Cristo vive", author: null, blocks: [], verseOrder: [] },
    search_songs: [{ id: 3, title: "Cristo vive", author: null, snippet: null }],
    list_songs: [songRow],
    count_songs: 1,
    list_song_tags: [],
    get_song_editable: editable,
    parse_lyrics: [{ kind: "chorus", number: 1, lines: ["Cristo vive"] }],
    find_song_duplicates: [],
    duplicate_song: () => later(4),
  });
}

const doublePress = (element: HTMLElement) => {
  fireEvent.click(element);
  fireEvent.click(element);
};

interface Case {
  name: string;
  view: () => ReactElement;
  press: () => Promise<void>;
  command: string;
  after?: () => void;
}

const button = (name: string | RegExp) => screen.findByRole("button", { name });

const cases: Case[] = [
  { name: "«+ Nuevo tema»", view: () => <ThemesScreen />, command: "save_theme", press: async () => doublePress(await button("+ Nuevo tema")) },
  { name: "the themes' «Duplicar»", view: () => <ThemesScreen />, command: "duplicate_theme", press: async () => doublePress(await button("Duplicar")) },
  {
    name: "«+ Guardar a esta persona»",
    view: () => <LowerThirdsPanel />,
    command: "add_lower_third",
    press: async () => {
      fireEvent.change(screen.getByLabelText("Nombre"), { target: { value: "Juan" } });
      doublePress(await button("+ Guardar a esta persona"));
    },
  },
  {
    name: "the song list's «+ Servicio» with no service open",
    view: () => <SongList selectedId={null} onSelect={() => {}} onNew={() => {}} onImport={() => {}} onNotice={() => {}} />,
    command: "create_service",
    press: async () => doublePress(await button("+ Servicio")),
  },
  {
    name: "Enter twice in the quick song search with no service open",
    view: () => <QuickSongSearch />,
    command: "create_service",
    press: async () => {
      fireEvent.change(screen.getByLabelText("Buscar canciones"), { target: { value: "cristo" } });
      await screen.findByText("Cristo vive");
      fireEvent.keyDown(screen.getByLabelText("Buscar canciones"), { key: "Enter" });
      fireEvent.keyDown(screen.getByLabelText("Buscar canciones"), { key: "Enter" });
    },
  },
  ...[
    ["«Agregar al servicio» with no service open", "Agregar al servicio", "create_service"],
    ["«Duplicar»", "Duplicar", "duplicate_song"],
  ].map(([what, label, command]) => ({
    name: `the song editor's ${what}`,
    view: () => <SongEditor id={3} onSaved={() => {}} onDeleted={() => {}} onOpenSong={() => {}} onDirtyChange={() => {}} onClose={() => {}} />,
    command,
    press: async () => {
      await waitFor(() => expect(screen.getByPlaceholderText("Título *")).toHaveValue("Cristo vive"));
      doublePress(await button(label));
    },
  })),
];

describe("a double press makes one record", () => {
  beforeEach(() => {
    resetShellMock();
    backend();
    serviceStore.setState({ ...initialService }, true);
    themeStore.setState({ rows: [], defaultUuid: "builtin-classic", loaded: false });
    liveStore.setState({ items: [], selectedItemId: null, preview: null, live: null });
  });
  afterEach(cleanup);

  it.each(cases)("$name", async ({ view, press, command }) => {
    render(view());
    await press();
    await waitFor(() => expect(count(command)).toBe(1));
    await act(() => new Promise((resolve) => setTimeout(resolve, 60)));
    expect(count(command)).toBe(1);
  });

  it("waits while its call runs, and the second click of a double click makes nothing after it answered", async () => {
    render(<ThemesScreen />);
    const create = await button("+ Nuevo tema");
    fireEvent.click(create, { detail: 1 });
    expect(create).toBeDisabled();
    await waitFor(() => expect(count("save_theme")).toBe(1));
    await waitFor(() => expect(create).toBeEnabled());
    fireEvent.click(create, { detail: 2 });
    await act(() => new Promise((resolve) => setTimeout(resolve, 60)));
    expect(count("save_theme")).toBe(1);
  });

  it("a service's quick add adds one item", async () => {
    serviceStore.setState({ serviceId: 5, draft: { name: "Servicio", date: null, defaultTheme: null, notes: null, items: [] } });
    render(<ServiceEditor onNotice={() => {}} />);
    const add = await button("+ Logo");
    doublePress(add);
    await waitFor(() => expect(serviceStore.getState().draft!.items).toHaveLength(1));
    await act(() => new Promise((resolve) => setTimeout(resolve, 60)));
    expect(serviceStore.getState().draft!.items).toHaveLength(1);
  });
});
