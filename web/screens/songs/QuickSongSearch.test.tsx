import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { handleGlobalKey } from "../../console/keyHandler";
import { navStore } from "../../console/navStore";
import { serviceStore } from "../../console/serviceStore";
import { songListStore } from "../../console/songListStore";
import { answerCommands, invoke, resetShellMock } from "../../test/shellMock";
import { QuickSongSearch } from "./QuickSongSearch";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initialService = serviceStore.getState();
const hit = (id: number, title: string, snippet: string | null = null) => ({ id, title, author: id === 1 ? "Marcos Witt" : null, snippet });
const searches = () => invoke.mock.calls.filter(([cmd]) => cmd === "search_songs").map(([, args]) => args);
const field = () => screen.getByLabelText("Buscar canciones");

describe("QuickSongSearch", () => {
  beforeEach(() => {
    resetShellMock();
    serviceStore.setState({ ...initialService }, true);
    serviceStore.setState({ serviceId: 1, draft: { name: "Domingo", date: null, defaultTheme: null, notes: null, items: [] }, saveStatus: "idle" });
    answerCommands({
      search_songs: ({ query }: Record<string, unknown>) =>
        String(query).includes("gracia") ? [hit(2, "Sublime gracia", "Sublime [gracia] <img src=x onerror=alert(1)>")] : [hit(1, "Cristo vive"), hit(2, "Sublime gracia")],
      get_song: { title: "Cristo vive", author: null, blocks: [], verseOrder: [] },
      list_media: [],
    });
  });
  afterEach(cleanup);

  it("sends nothing for blanks, sends the text as typed, and shows count and time", async () => {
    const user = userEvent.setup();
    render(<QuickSongSearch />);
    await user.type(field(), "   ");
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(searches()).toEqual([]);
    expect(screen.queryByText(/resultados/)).toBeNull();
    await user.type(field(), " gracia ");
    await waitFor(() => expect(searches().at(-1)).toEqual({ query: "    gracia ", limit: 40 }));
    expect(await screen.findByText(/^1 resultados · \d+\.\d ms$/)).toBeInTheDocument();
    const results = screen.getByRole("list", { name: "Resultados" });
    expect(results.querySelector("img")).toBeNull();
    expect(within(results).getByText("<img src=x onerror=alert(1)>", { exact: false })).toBeInTheDocument();
  });

  it("Enter adds the first result once; Escape clears the field without reaching the console's keys", async () => {
    const user = userEvent.setup();
    const consoleKeys = vi.fn();
    const clearAll = vi.fn();
    const onWindow = (event: KeyboardEvent) => {
      consoleKeys(event.key);
      handleGlobalKey(event, {
        view: () => "live",
        bindings: () => ({ clearAll: ["Escape"] }) as never,
        live: () => ({ clearAll }) as never,
        service: () => null,
      });
    };
    window.addEventListener("keydown", onWindow);
    try {
      render(<QuickSongSearch />);
      await user.click(field());
      await user.keyboard("{Enter}");
      expect(serviceStore.getState().draft?.items).toHaveLength(0);
      await user.type(field(), "cristo");
      await screen.findByText("Cristo vive");
      await user.keyboard("{Enter}");
      await user.keyboard("{Enter}");
      expect(serviceStore.getState().draft?.items.map((item) => item.payload)).toEqual([{ kind: "song", songId: 1 }]);
      await user.keyboard("{Escape}");
      expect(field()).toHaveValue("");
      expect(consoleKeys).not.toHaveBeenCalledWith("Escape");
      expect(clearAll).not.toHaveBeenCalled();
      await waitFor(() => expect(screen.queryByText(/resultados/)).toBeNull());
    } finally {
      window.removeEventListener("keydown", onWindow);
    }
  });

  it("Ctrl+K from anywhere focuses the field with its text selected", async () => {
    const user = userEvent.setup();
    render(
      <>
        <input aria-label="otro" />
        <QuickSongSearch />
      </>,
    );
    await user.type(field(), "cristo");
    await user.click(screen.getByLabelText("otro"));
    const event = new KeyboardEvent("keydown", { key: "K", ctrlKey: true, cancelable: true, bubbles: true });
    act(() => void screen.getByLabelText("otro").dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(field()).toHaveFocus();
    const input = field() as HTMLInputElement;
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, 6]);
  });

  it("repeats the search when the library changes and drops a stale answer", async () => {
    let answerFirst!: (value: unknown) => void;
    let calls = 0;
    answerCommands({
      search_songs: () => (++calls === 1 ? new Promise((resolve) => (answerFirst = resolve)) : [hit(1, "Cristo resucitó")]),
    });
    const user = userEvent.setup();
    render(<QuickSongSearch />);
    fireEvent.change(field(), { target: { value: "cristo" } });
    await waitFor(() => expect(calls).toBe(1));
    act(() => songListStore.setState({ version: songListStore.getState().version + 1 }));
    expect(await screen.findByText("Cristo resucitó")).toBeInTheDocument();
    await act(async () => answerFirst([hit(1, "Cristo vive")]));
    expect(screen.queryByText("Cristo vive")).toBeNull();
    expect(calls).toBe(2);
    // The edit button sends the operator to the songs view with that song.
    await user.click(screen.getByRole("button", { name: "Editar Cristo resucitó" }));
    expect(navStore.getState()).toMatchObject({ view: "songs", songsIntent: { kind: "edit", id: 1 } });
  });
});
