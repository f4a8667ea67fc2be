import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dialogFailureText } from "../../console/nativeDialogs";
import { navStore } from "../../console/navStore";
import { createQuitGuard, defaultQuitDeps } from "../../console/quitGuard";
import { toastStore } from "../../console/toastStore";
import { NavRail } from "../../console/NavRail";
import { serviceStore } from "../../console/serviceStore";
import { songListStore } from "../../console/songListStore";
import { answerCommands, ask, invoke, open, resetShellMock } from "../../test/shellMock";
import { countLine, FIRST_ROWS } from "./SongList";
import { NOTICE_MS, SongsScreen } from "./SongsScreen";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initialService = serviceStore.getState();
const initialList = songListStore.getState();

const row = (id: number, title: string, fields: Record<string, unknown> = {}) => ({
  id, title, author: null, ccli: null, key: null, bpm: null, tags: [], updatedAt: 0, snippet: null, ...fields,
});
const editable = (id: number, title: string) => ({
  id, title, altTitle: null, author: null, copyright: null, ccli: null, key: null, bpm: null, tags: [], notes: null,
  verseOrder: [], blocks: [], lyrics: `[Coro]\n${title}`,
});
const rows = [
  row(1, "Cristo vive", { author: "Marcos Witt", key: "G", bpm: 72, ccli: "123", snippet: "Cristo [vive] <b>ya</b> [no]" }),
  row(2, "Sublime gracia"),
];

const calls = (name: string) => invoke.mock.calls.filter(([cmd]) => cmd === name);

function answer(extra: Record<string, unknown> = {}) {
  answerCommands({
    list_songs: rows,
    list_song_tags: [{ tag: "himno", songs: 1 }],
    count_songs: 2,
    get_song_editable: ({ id }: Record<string, unknown>) => editable(id as number, id === 1 ? "Cristo vive" : "Sublime gracia"),
    parse_lyrics: [{ kind: "chorus", number: 1, lines: ["x"] }],
    find_song_duplicates: [],
    ...extra,
  });
}

const titleField = () => screen.getByPlaceholderText("Título *");

async function openWithEdit(user: ReturnType<typeof userEvent.setup>) {
  await user.click(await screen.findByRole("button", { name: /Cristo vive/ }));
  await waitFor(() => expect(titleField()).toHaveValue("Cristo vive"));
  await user.type(titleField(), "!");
}

describe("SongsScreen", () => {
  beforeEach(() => {
    resetShellMock();
    serviceStore.setState({ ...initialService }, true);
    songListStore.setState({ ...initialList }, true);
    navStore.setState({ view: "songs", songsIntent: null });
    answer();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("lists rows with details and snippets as text, and focuses the search box", async () => {
    render(<SongsScreen />);
    const list = await screen.findByRole("list", { name: "Canciones" });
    expect(screen.getByLabelText("Buscar canciones")).toHaveFocus();
    expect(within(list).getByText("Marcos Witt · Tono G · 72 BPM · CCLI 123")).toBeInTheDocument();
    expect(within(list).getByText("—")).toBeInTheDocument();
    expect(within(list).getByText("<b>ya</b>", { exact: false })).toBeInTheDocument();
    expect(list.querySelector("b")).toBeNull();
    expect(Array.from(list.querySelectorAll("mark")).map((mark) => mark.textContent)).toEqual(["vive", "no"]);
    expect(screen.getByText("2 canciones")).toBeInTheDocument();
    expect(screen.getByText("Biblioteca de canciones")).toBeInTheDocument();
  });

  it.each([
    [200, 250, "", null, false, "250 canciones"],
    [12, 250, "gracia", null, false, "12 de 250"],
    [3, 3, "", "himno", true, "3 canciones …"],
    [0, 250, "", "himno", false, "0 de 250"],
  ])("count line for %i rows of %i", (count, total, text, tag, loading, expected) => {
    expect(countLine(count, total, text, tag, loading)).toBe(expected);
  });

  it("asks before opening another song over unsaved edits, and keeps them when told to", async () => {
    const user = userEvent.setup();
    render(<SongsScreen />);
    await openWithEdit(user);
    await user.click(screen.getByRole("button", { name: /Sublime gracia/ }));
    expect(ask).toHaveBeenCalledWith("Hay cambios sin guardar. ¿Descartarlos?", expect.objectContaining({ okLabel: "Descartar", cancelLabel: "Seguir editando" }));
    expect(titleField()).toHaveValue("Cristo vive!");
    ask.mockResolvedValue(true);
    await user.click(screen.getByRole("button", { name: /Sublime gracia/ }));
    await waitFor(() => expect(titleField()).toHaveValue("Sublime gracia"));
    // With nothing unsaved the next opening asks nothing.
    ask.mockClear();
    await user.click(screen.getByRole("button", { name: "+ Nueva" }));
    expect(ask).not.toHaveBeenCalled();
    expect(screen.getByRole("heading", { name: "Nueva canción" })).toBeInTheDocument();
  });

  it("asks before the navigation rail leaves the view with unsaved edits", async () => {
    const user = userEvent.setup();
    render(
      <>
        <NavRail />
        <SongsScreen />
      </>,
    );
    await openWithEdit(user);
    await user.click(screen.getByRole("button", { name: "En vivo" }));
    expect(ask).toHaveBeenCalledTimes(1);
    expect(navStore.getState().view).toBe("songs");
    ask.mockResolvedValue(true);
    await user.click(screen.getByRole("button", { name: "En vivo" }));
    await waitFor(() => expect(navStore.getState().view).toBe("live"));
  });

  it("says so in a toast when the native question cannot be asked, and keeps the edits", async () => {
    toastStore.setState({ toasts: [] });
    const user = userEvent.setup();
    render(<SongsScreen />);
    await openWithEdit(user);
    ask.mockRejectedValue("sin ventana");
    await user.click(screen.getByRole("button", { name: /Sublime gracia/ }));
    await waitFor(() => expect(toastStore.getState().toasts).toHaveLength(1));
    expect(titleField()).toHaveValue("Cristo vive!");
    await user.click(screen.getByRole("button", { name: "Eliminar" }));
    await waitFor(() => expect(toastStore.getState().toasts.map((toast) => toast.text)).toEqual([dialogFailureText("sin ventana"), dialogFailureText("sin ventana")]));
    expect(calls("delete_song")).toHaveLength(0);
  });

  it("quitting asks about the editor's unsaved edits, as leaving the view does", async () => {
    const user = userEvent.setup();
    render(<SongsScreen />);
    await openWithEdit(user);
    const quit = vi.fn(async () => {});
    const quitGuard = createQuitGuard({ ...defaultQuitDeps, quit });
    await quitGuard();
    expect(ask).toHaveBeenCalledWith("Hay cambios sin guardar. ¿Descartarlos?", expect.objectContaining({ okLabel: "Descartar" }));
    expect(quit).not.toHaveBeenCalled();
    ask.mockResolvedValue(true);
    await quitGuard();
    expect(quit).toHaveBeenCalledTimes(1);
  });

  it("opens the song another view asked for, once", async () => {
    navStore.setState({ songsIntent: { kind: "edit", id: 2 } });
    render(<SongsScreen />);
    await waitFor(() => expect(titleField()).toHaveValue("Sublime gracia"));
    expect(navStore.getState().songsIntent).toBeNull();
    expect(screen.getByRole("button", { name: /Sublime gracia/ })).toHaveAttribute("aria-current", "true");
  });

  it("adds a row's song to the service with a notice that goes after six seconds", async () => {
    const created = { meta: { id: 4, name: "Servicio", date: null, defaultTheme: null, notes: null }, items: [] };
    answer({ create_service: created, get_service: created, get_song: { title: "Cristo vive", author: null, blocks: [], verseOrder: [] }, list_media: [], list_services: [] });
    vi.useFakeTimers({ shouldAdvanceTime: true });
    render(<SongsScreen />);
    await screen.findByRole("list", { name: "Canciones" });
    fireEvent.click(screen.getAllByRole("button", { name: "+ Servicio" })[0]);
    expect(await screen.findByText("Agregada al servicio")).toBeInTheDocument();
    expect(serviceStore.getState().draft?.items.map((item) => item.payload)).toEqual([{ kind: "song", songId: 1 }]);
    expect(screen.getByRole("button", { name: "✓ En servicio" })).toBeDisabled();
    await act(async () => {});
    await act(async () => vi.advanceTimersByTime(NOTICE_MS - 100));
    expect(screen.getByText("Agregada al servicio")).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(200));
    expect(screen.queryByText("Agregada al servicio")).toBeNull();
  });

  it.each([
    [{ exported: 2, failed: [] }, "Exportadas 2 canciones a /tmp/ol", "text-tally-preview"],
    [{ exported: 1, failed: ["#9: no existe"] }, "Exportadas 1 canciones a /tmp/ol (1 con error)", "text-red-400"],
  ])("exports the whole library to a chosen folder with a notice (%#)", async (report, text, tone) => {
    answer({ export_songs_openlyrics: { ...report, dir: "/tmp/ol" } });
    open.mockImplementation(async () => "/tmp/ol");
    vi.useFakeTimers({ shouldAdvanceTime: true });
    render(<SongsScreen />);
    await screen.findByRole("list", { name: "Canciones" });
    fireEvent.click(screen.getByRole("button", { name: "Exportar" }));
    const notice = await screen.findByText(text);
    expect(notice).toHaveAttribute("role", "status");
    expect(notice).toHaveClass(tone);
    expect(open).toHaveBeenCalledWith(expect.objectContaining({ directory: true, title: "Carpeta de destino" }));
    expect(calls("export_songs_openlyrics")[0][1]).toMatchObject({ ids: null, dir: "/tmp/ol" });
    await act(async () => {});
    await act(async () => vi.advanceTimersByTime(NOTICE_MS + 100));
    // On a loaded machine the notice's timer may start a moment after the text shows.
    await waitFor(() => expect(screen.queryByText(text)).toBeNull());
  });

  it("exporting the library does nothing when the folder picker is cancelled, and shows a refusal", async () => {
    render(<SongsScreen />);
    await screen.findByRole("list", { name: "Canciones" });
    fireEvent.click(screen.getByRole("button", { name: "Exportar" }));
    await waitFor(() => expect(open).toHaveBeenCalled());
    await act(async () => {});
    expect(calls("export_songs_openlyrics")).toHaveLength(0);
    expect(screen.queryByRole("status")).toBeNull();

    open.mockImplementation(async () => "/solo-lectura");
    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === "export_songs_openlyrics") throw "Permission denied";
      return null;
    });
    fireEvent.click(screen.getByRole("button", { name: "Exportar" }));
    expect(await screen.findByText("Permission denied")).toHaveClass("text-red-400");
  });

  it("the editor exports its stored song and says where, or why not", async () => {
    let reply: unknown = { exported: 1, failed: [], dir: "/tmp/una" };
    answer({ export_songs_openlyrics: () => reply });
    open.mockImplementation(async () => "/tmp/una");
    const user = userEvent.setup();
    render(<SongsScreen />);
    await user.click(await screen.findByRole("button", { name: /Sublime gracia/ }));
    const editor = await screen.findByRole("region", { name: "Editor de canción" });
    await waitFor(() => expect(titleField()).toHaveValue("Sublime gracia"));
    await user.click(within(editor).getByRole("button", { name: "Exportar" }));
    expect(await within(editor).findByText("Exportada a /tmp/una")).toHaveClass("text-tally-preview");
    expect(calls("export_songs_openlyrics")[0][1]).toMatchObject({ ids: [2], dir: "/tmp/una" });

    reply = { exported: 0, failed: ["Sublime gracia: Permission denied", "otro"], dir: "/tmp/una" };
    await user.click(within(editor).getByRole("button", { name: "Exportar" }));
    expect(await within(editor).findByText("Sublime gracia: Permission denied; otro")).toHaveClass("text-red-400");
  });

  it("a new song cannot be exported yet", async () => {
    const user = userEvent.setup();
    render(<SongsScreen />);
    await user.click(await screen.findByRole("button", { name: "+ Nueva" }));
    const editor = await screen.findByRole("region", { name: "Editor de canción" });
    expect(within(editor).getByRole("button", { name: "Exportar" })).toBeDisabled();
  });

  it("an empty library says so, offers no export, and the sort has no relevance without text", async () => {
    answer({ list_songs: [], count_songs: 0, list_song_tags: [] });
    render(<SongsScreen />);
    await waitFor(() => expect(calls("list_songs").length === 1 && !songListStore.getState().loading).toBe(true));
    expect(await screen.findByText("Tu biblioteca está vacía. Crea una canción o importa las que ya tienes.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Exportar" })).toBeDisabled();
    expect(screen.queryByRole("group", { name: "Filtrar por etiqueta" })).toBeNull();
    expect(within(screen.getByLabelText("Ordenar por")).getAllByRole("option").map((o) => o.textContent)).toEqual(["Título", "Recientes", "Autor"]);
  });

  it("draws a long answer's first rows at once and the rest a frame later", async () => {
    answer({ list_songs: Array.from({ length: 200 }, (_, i) => row(i + 1, `Canción ${i + 1}`)), count_songs: 250 });
    render(<SongsScreen />);
    await screen.findByText("250 canciones");
    const list = await screen.findByRole("list", { name: "Canciones" });
    await waitFor(() => expect(within(list).getAllByRole("listitem")).toHaveLength(200), { timeout: 5000 });
    act(() => songListStore.setState({ rows: Array.from({ length: 120 }, (_, i) => row(i + 500, `Himno ${i}`)) }));
    expect(within(list).getAllByRole("listitem")).toHaveLength(FIRST_ROWS);
    expect(within(list).getAllByRole("listitem")[0]).toHaveTextContent("Himno 0");
    await waitFor(() => expect(within(list).getAllByRole("listitem")).toHaveLength(120), { timeout: 5000 });
  });

  it("tag chips filter and clicking the active one clears the filter", async () => {
    const user = userEvent.setup();
    render(<SongsScreen />);
    const group = await screen.findByRole("group", { name: "Filtrar por etiqueta" });
    await user.click(within(group).getByRole("button", { name: /himno/ }));
    expect(songListStore.getState().tag).toBe("himno");
    expect(within(group).getByRole("button", { name: /himno/ })).toHaveAttribute("aria-pressed", "true");
    await user.click(within(group).getByRole("button", { name: /himno/ }));
    expect(songListStore.getState().tag).toBeNull();
    expect(within(group).getByRole("button", { name: "Todas" })).toHaveAttribute("aria-pressed", "true");
    expect(calls("list_songs").at(-1)?.[1]).toEqual({ query: { text: null, tag: null, sort: "title" } });
  });
});
