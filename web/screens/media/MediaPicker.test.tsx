import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mediaRowsStore, type MediaRecord } from "../../console/mediaApi";
import { MediaPicker } from "./MediaPicker";

const ipc = vi.hoisted(() => ({ invokeCommand: vi.fn() }));
vi.mock("../../windows/ipc", async (original) => ({
  ...(await original<typeof import("../../windows/ipc")>()),
  invokeCommand: ipc.invokeCommand,
}));
const dialogs = vi.hoisted(() => ({ openDialog: vi.fn(), askDialog: vi.fn() }));
vi.mock("../../windows/shellOps", async (original) => ({
  ...(await original<typeof import("../../windows/shellOps")>()),
  ...dialogs,
}));

function record(id: number, kind: "image" | "video", name: string): MediaRecord {
  return { id, kind, name, path: `/m/${id}`, thumbPath: null, width: null, height: null, sizeBytes: 1, folderId: null, tags: [], createdAt: 0 };
}

const library = [record(1, "image", "Cruz"), record(2, "video", "Olas")];

beforeEach(() => {
  vi.useFakeTimers();
  mediaRowsStore.setState({ rows: [], version: 0 });
  ipc.invokeCommand.mockReset();
  ipc.invokeCommand.mockImplementation(async (command: string, args: { query?: { kind?: string | null } }) => {
    if (command === "list_media") return library.filter((row) => !args.query?.kind || row.kind === args.query.kind);
    if (command === "import_media") return { added: [library[0]], duplicates: [], failed: [{ name: "x.txt", reason: "no" }] };
    throw `Command ${command} not found`;
  });
  dialogs.openDialog.mockReset();
});
afterEach(() => vi.useRealTimers());

const listings = () => ipc.invokeCommand.mock.calls.filter(([command]) => command === "list_media");

async function wait(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe("MediaPicker", () => {
  it("lists once 150 ms after the last key, and picks a tile", async () => {
    const onPick = vi.fn();
    const onClose = vi.fn();
    render(<MediaPicker onPick={onPick} onClose={onClose} />);
    expect(screen.getByRole("dialog", { name: "Agregar imagen o video" })).toBeInTheDocument();
    await wait(150);
    expect(listings()).toEqual([["list_media", { query: { text: null, kind: null } }]]);

    const search = screen.getByRole("textbox", { name: "Buscar medios" });
    for (const value of ["c", "cr", "cru "]) {
      fireEvent.change(search, { target: { value } });
      await wait(100);
    }
    expect(listings()).toHaveLength(1);
    await wait(50);
    expect(listings()).toHaveLength(2);
    expect(listings()[1]).toEqual(["list_media", { query: { text: "cru", kind: null } }]);

    fireEvent.click(screen.getByRole("button", { name: /▶ Olas/ }));
    expect(onPick).toHaveBeenCalledWith(library[1]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("offers only videos when asked for videos, and reports an import", async () => {
    dialogs.openDialog.mockResolvedValue(["/tmp/a.mp4", "/tmp/x.txt"]);
    render(<MediaPicker kind="video" title="Elegir video de fondo" onPick={() => {}} onClose={() => {}} />);
    await wait(150);
    expect(screen.queryByText("Cruz")).toBeNull();
    expect(screen.getByText("▶ Olas")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Importar…" }));
    await wait(0);
    expect(dialogs.openDialog).toHaveBeenCalledWith({ multiple: true, filters: [{ name: "Medios", extensions: ["mp4", "webm", "mov", "m4v"] }] });
    const imported = ipc.invokeCommand.mock.calls.find(([command]) => command === "import_media")!;
    expect(imported[1]).toMatchObject({ paths: ["/tmp/a.mp4", "/tmp/x.txt"], folderId: null });
    expect(screen.getByRole("status")).toHaveTextContent("1 agregados · 0 ya existían · 1 con error");
    expect(mediaRowsStore.getState().version).toBe(1);
    await wait(150);
    expect(listings().at(-1)).toEqual(["list_media", { query: { text: null, kind: "video" } }]);
  });

  it("shows a failed listing in its status line", async () => {
    ipc.invokeCommand.mockRejectedValue("la base de datos aún no está lista");
    render(<MediaPicker onPick={() => {}} onClose={() => {}} />);
    await wait(150);
    expect(screen.getByRole("status")).toHaveTextContent("la base de datos aún no está lista");
    expect(screen.getByText("No hay medios que coincidan.")).toBeInTheDocument();
  });
});
