import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { serviceStore } from "../../console/serviceStore";
import { songListStore } from "../../console/songListStore";
import { answerCommands, ask, invoke, resetShellMock } from "../../test/shellMock";
import { SongEditor } from "./SongEditor";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initialService = serviceStore.getState();
const initialList = songListStore.getState();

const stored = (id: number, fields: Record<string, unknown> = {}) => ({
  id, title: "Cristo vive", altTitle: null, author: "Marcos Witt", copyright: null, ccli: null, key: null, bpm: null,
  tags: [], notes: null, verseOrder: [], blocks: [], lyrics: "[Estrofa 1]\nCristo vive\n", ...fields,
});

const libraryAnswers = {
  list_song_tags: [],
  count_songs: 1,
  list_songs: [],
  parse_lyrics: ({ text }: Record<string, unknown>) => ((text as string).trim() ? [{ kind: "verse", number: 1, lines: ["Cristo vive"] }] : []),
  find_song_duplicates: [],
};

const calls = (name: string) => invoke.mock.calls.filter(([cmd]) => cmd === name);

const events = { saved: [] as number[], deleted: 0, opened: [] as number[] };

// Gives the editor the new id after a save, as the songs screen does.
function Screen({ start = null as number | null }) {
  const [id, setId] = useState(start);
  return (
    <SongEditor
      id={id}
      onSaved={(saved) => {
        events.saved.push(saved);
        setId(saved);
      }}
      onDeleted={() => (events.deleted += 1)}
      onOpenSong={(other) => events.opened.push(other)}
      onDirtyChange={() => {}}
      onClose={() => {}}
    />
  );
}

const saveButton = () => screen.getByRole("button", { name: "Guardar" });

async function typeNewSong(user: ReturnType<typeof userEvent.setup>) {
  await user.type(screen.getByPlaceholderText("Título *"), "Cristo vive");
  // A title alone is not enough: the lyrics need a section.
  await new Promise((resolve) => setTimeout(resolve, 200));
  expect(saveButton()).toBeDisabled();
  fireEvent.change(screen.getByLabelText("Letra"), { target: { value: "[Estrofa 1]\nCristo vive" } });
  await waitFor(() => expect(saveButton()).toBeEnabled());
}

describe("SongEditor", () => {
  beforeEach(() => {
    resetShellMock();
    serviceStore.setState({ ...initialService }, true);
    songListStore.setState({ ...initialList }, true);
    events.saved = [];
    events.deleted = 0;
    events.opened = [];
  });
  afterEach(cleanup);

  it("enables Guardar once the lyrics have a section, and a second save while one is pending does nothing", async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    answerCommands({ ...libraryAnswers, save_song: async () => (await gate, 41), get_song_editable: stored(41) });
    const user = userEvent.setup();
    render(<Screen />);
    expect(screen.getByRole("heading", { name: /Nueva canción/ })).toBeInTheDocument();
    expect(screen.getByPlaceholderText("Título *")).toHaveFocus();
    await typeNewSong(user);

    await user.click(saveButton());
    await user.click(saveButton());
    fireEvent.keyDown(window, { key: "s", ctrlKey: true });
    fireEvent.keyDown(window, { key: "S", metaKey: true });
    await act(async () => release());
    await screen.findByText("Guardada");
    expect(calls("save_song")).toHaveLength(1);
    expect(calls("save_song")[0][1]).toMatchObject({ id: null, input: { title: "Cristo vive", lyrics: "[Estrofa 1]\nCristo vive" } });
    expect(events.saved).toEqual([41]);
    // The reload gives the song's stored form; the duplicate check now leaves the song itself out.
    await waitFor(() => expect(screen.getByLabelText("Letra")).toHaveValue("[Estrofa 1]\nCristo vive\n"));
    await waitFor(() => expect(calls("find_song_duplicates").at(-1)?.[1]).toMatchObject({ excludeId: 41 }));
    expect(screen.queryByText("• sin guardar")).toBeNull();
  });

  it("keeps what was typed during a first save when the stored song is loaded", async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    answerCommands({ ...libraryAnswers, save_song: async () => (await gate, 7), get_song_editable: stored(7) });
    const user = userEvent.setup();
    render(<Screen />);
    await typeNewSong(user);
    await user.click(saveButton());
    await user.type(screen.getByLabelText("Notas (no se proyectan)"), "Tocar en Re");
    await act(async () => release());
    await waitFor(() => expect(calls("get_song_editable")).toHaveLength(1));
    await screen.findByText("Guardada");
    expect(screen.getByLabelText("Notas (no se proyectan)")).toHaveValue("Tocar en Re");
    expect(screen.getByText("• sin guardar")).toBeInTheDocument();
    await waitFor(() => expect(saveButton()).toBeEnabled());
    await user.click(saveButton());
    await waitFor(() => expect(calls("save_song")).toHaveLength(2));
    expect(calls("save_song")[1][1]).toMatchObject({ id: 7, input: { notes: "Tocar en Re" } });
  });

  it("Ctrl+S with nothing to save sends nothing but still keeps the key from the browser", async () => {
    answerCommands({ ...libraryAnswers, get_song_editable: stored(3) });
    render(<Screen start={3} />);
    await waitFor(() => expect(screen.getByPlaceholderText("Título *")).toHaveValue("Cristo vive"));
    const event = new KeyboardEvent("keydown", { key: "s", ctrlKey: true, cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(calls("save_song")).toHaveLength(0);
  });

  it("shows the back end's refusal as status and stays unsaved", async () => {
    answerCommands({
      ...libraryAnswers,
      get_song_editable: stored(3),
      save_song: () => Promise.reject("Los BPM deben estar entre 20 y 400"),
    });
    const user = userEvent.setup();
    render(<Screen start={3} />);
    await waitFor(() => expect(screen.getByPlaceholderText("Título *")).toHaveValue("Cristo vive"));
    await user.type(screen.getByLabelText("BPM"), "5x00");
    expect(screen.getByLabelText("BPM")).toHaveValue("500");
    await waitFor(() => expect(saveButton()).toBeEnabled());
    await user.click(saveButton());
    expect(await screen.findByText("Los BPM deben estar entre 20 y 400")).toBeInTheDocument();
    expect(screen.getByText("• sin guardar")).toBeInTheDocument();
  });

  it("deletes only after the confirmation", async () => {
    answerCommands({ ...libraryAnswers, get_song_editable: stored(3), delete_song: null });
    const user = userEvent.setup();
    render(<Screen start={3} />);
    await waitFor(() => expect(screen.getByPlaceholderText("Título *")).toHaveValue("Cristo vive"));
    await user.click(screen.getByRole("button", { name: "Eliminar" }));
    expect(ask).toHaveBeenCalledWith("¿Eliminar «Cristo vive» de la biblioteca? No se puede deshacer.", expect.objectContaining({ kind: "warning", okLabel: "Eliminar", cancelLabel: "Cancelar" }));
    expect(calls("delete_song")).toHaveLength(0);
    ask.mockResolvedValue(true);
    await user.click(screen.getByRole("button", { name: "Eliminar" }));
    await waitFor(() => expect(events.deleted).toBe(1));
    expect(calls("delete_song")[0][1]).toEqual({ id: 3 });
    expect(calls("list_songs").length).toBeGreaterThan(0);
  });

  it("warns of duplicates, opens one, and asks nothing while title and lyrics are blank", async () => {
    answerCommands({
      ...libraryAnswers,
      find_song_duplicates: [
        { id: 8, title: "Cristo vive", reason: "same_lyrics" },
        { id: 9, title: "Cristo vive (copia)", reason: "same_title" },
      ],
    });
    const user = userEvent.setup();
    render(<Screen />);
    await new Promise((resolve) => setTimeout(resolve, 500));
    expect(calls("find_song_duplicates")).toHaveLength(0);
    await user.type(screen.getByPlaceholderText("Título *"), "Cristo vive");
    const warning = await screen.findByText(/Posible duplicado:/);
    expect(warning).toHaveTextContent("Posible duplicado: Cristo vive (misma letra), Cristo vive (copia) (mismo título)");
    await user.click(screen.getByRole("button", { name: "Cristo vive (copia)" }));
    expect(events.opened).toEqual([9]);
  });

  it("adds a clean saved song to the service once, and shows when it is there", async () => {
    answerCommands({ ...libraryAnswers, get_song_editable: stored(5), create_service: { meta: { id: 1, name: "Servicio" }, items: [] }, get_song: stored(5), list_media: [], list_services: [] });
    serviceStore.setState({ serviceId: 1, draft: { name: "Domingo", date: null, defaultTheme: null, notes: null, items: [] }, saveStatus: "idle" });
    const user = userEvent.setup();
    render(<Screen start={5} />);
    const add = await screen.findByRole("button", { name: "Agregar al servicio" });
    await waitFor(() => expect(add).toBeEnabled());
    await user.type(screen.getByPlaceholderText("Copyright"), "x");
    expect(add).toBeDisabled();
    expect(add).toHaveAttribute("title", "Guarda los cambios primero");
    await user.clear(screen.getByPlaceholderText("Copyright"));
    await user.click(add);
    expect(await screen.findByText("Agregada al servicio")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "✓ En el servicio" })).toBeDisabled();
    expect(serviceStore.getState().draft?.items.map((item) => item.payload)).toEqual([{ kind: "song", songId: 5 }]);
  });
});
