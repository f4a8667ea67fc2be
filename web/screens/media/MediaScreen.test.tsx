import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initialLiveData, liveStore } from "../../console/liveStore";
import { mediaRowsStore, type MediaFolder, type MediaRecord } from "../../console/mediaApi";
import { MediaScreen } from "./MediaScreen";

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

function record(id: number, name: string, extra: Partial<MediaRecord> = {}): MediaRecord {
  return {
    id,
    kind: "image",
    name,
    path: `/datos/media/${id}.png`,
    thumbPath: `/datos/media/thumbs/${id}.jpg`,
    width: 1920,
    height: 1080,
    sizeBytes: 2621440,
    folderId: null,
    tags: [],
    createdAt: 1700000000,
    ...extra,
  };
}

let rows: MediaRecord[];
let folders: MediaFolder[];
let progress: ((message: unknown) => void) | null;

beforeEach(() => {
  vi.useFakeTimers();
  rows = [record(1, "Fondo", { tags: ["Navidad"], folderId: 5 }), record(2, "Olas", { kind: "video", thumbPath: null })];
  folders = [{ id: 5, name: "Navidad 2024", count: 1 }];
  progress = null;
  mediaRowsStore.setState({ rows: [], version: 0 });
  liveStore.setState(initialLiveData());
  dialogs.openDialog.mockReset();
  dialogs.askDialog.mockReset();
  ipc.invokeCommand.mockReset();
  ipc.invokeCommand.mockImplementation(async (command: string, args: Record<string, unknown>) => {
    switch (command) {
      case "list_media": {
        const query = args.query as { tag?: string | null; folderId?: number };
        return rows.filter((r) => (!query.tag || r.tags.includes(query.tag)) && (query.folderId === undefined || r.folderId === query.folderId));
      }
      case "list_media_folders":
        return folders;
      case "list_media_tags":
        return [{ tag: "Navidad", media: 1 }];
      case "media_usage":
        return args.id === 1 ? { services: ["Domingo"], themes: [] } : { services: [], themes: [] };
      case "create_media_folder":
        folders = [...folders, { id: 6, name: String(args.name), count: 0 }];
        return folders.at(-1);
      case "import_media":
        progress = (args.onProgress as { onmessage: (m: unknown) => void }).onmessage;
        return new Promise((resolve) => {
          progress!({ done: 1, total: 2 });
          setTimeout(() => {
            rows = [record(9, "Nueva"), ...rows];
            resolve({ added: [rows[0]], duplicates: [rows[1]], failed: [] });
          }, 10);
        });
      default:
        return null;
    }
  });
});
afterEach(() => vi.useRealTimers());

async function wait(ms = 150) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const sent = (command: string) => ipc.invokeCommand.mock.calls.filter(([c]) => c === command);

async function showScreen() {
  render(<MediaScreen />);
  await wait();
}

describe("MediaScreen", () => {
  it("lists media with folders and tag chips, and filters by a chip until it is chosen again", async () => {
    await showScreen();
    expect(screen.getByText("2 medios")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /^Navidad 2024/ })).toHaveTextContent("1");
    const chip = screen.getByRole("button", { name: "Navidad 1" });
    fireEvent.click(chip);
    await wait();
    expect(sent("list_media").at(-1)![1]).toEqual({ query: { text: null, tag: "Navidad", kind: null } });
    expect(screen.getByRole("button", { name: "Navidad 1" })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(screen.getByRole("button", { name: "Navidad 1" }));
    await wait();
    expect(sent("list_media").at(-1)![1]).toEqual({ query: { text: null, tag: null, kind: null } });
  });

  it("tells an empty library from an empty search", async () => {
    rows = [];
    await showScreen();
    expect(screen.getByRole("heading", { name: "Aún no hay medios" })).toBeInTheDocument();
    fireEvent.change(screen.getByRole("combobox", { name: "Tipo de medio" }), { target: { value: "video" } });
    await wait();
    expect(screen.getByRole("heading", { name: "Sin resultados" })).toBeInTheDocument();
    expect(sent("list_media").at(-1)![1]).toEqual({ query: { text: null, tag: null, kind: "video" } });
  });

  it("manages folders: blank names, unchanged renames and deleting the current scope", async () => {
    await showScreen();
    fireEvent.click(screen.getByRole("button", { name: "+ Nueva carpeta" }));
    const field = screen.getByRole("textbox", { name: "Nombre de la carpeta" });
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await wait(0);
    expect(screen.queryByRole("textbox", { name: "Nombre de la carpeta" })).toBeNull();
    expect(sent("create_media_folder")).toHaveLength(0);

    fireEvent.click(screen.getByRole("button", { name: "+ Nueva carpeta" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Nombre de la carpeta" }), { target: { value: " Pascua " } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Nombre de la carpeta" }), { key: "Enter" });
    await wait();
    expect(sent("create_media_folder")).toEqual([["create_media_folder", { name: "Pascua" }]]);
    await wait();
    expect(sent("list_media").at(-1)![1]).toMatchObject({ query: { folderId: 6 } });

    const prompt = vi.spyOn(window, "prompt").mockReturnValueOnce("Navidad 2024").mockReturnValueOnce(null);
    fireEvent.click(screen.getByRole("button", { name: "Renombrar Navidad 2024" }));
    fireEvent.click(screen.getByRole("button", { name: "Renombrar Navidad 2024" }));
    expect(prompt).toHaveBeenCalledWith("Nuevo nombre de la carpeta", "Navidad 2024");
    expect(sent("rename_media_folder")).toHaveLength(0);

    fireEvent.click(screen.getByRole("button", { name: /^Navidad 2024/ }));
    await wait();
    dialogs.askDialog.mockResolvedValue(true);
    fireEvent.click(screen.getByRole("button", { name: "Eliminar Navidad 2024" }));
    await wait();
    expect(dialogs.askDialog).toHaveBeenCalledWith("¿Eliminar la carpeta «Navidad 2024»? Sus 1 medios no se borran: quedan sin carpeta.", {
      kind: "warning",
      okLabel: "Eliminar",
      cancelLabel: "Cancelar",
    });
    expect(sent("delete_media_folder")).toEqual([["delete_media_folder", { id: 5 }]]);
    // The screen's own listing is back to every medium; the rows store lists with an empty query.
    expect(sent("list_media").at(-2)![1]).toEqual({ query: { text: null, tag: null, kind: null } });
    expect(sent("list_media").at(-1)![1]).toEqual({ query: {} });
    expect(mediaRowsStore.getState().version).toBe(1);
  });

  it("imports with progress, reports and selects the first new medium", async () => {
    dialogs.openDialog.mockResolvedValue(["/tmp/nueva.png", "/tmp/fondo.png"]);
    await showScreen();
    fireEvent.click(screen.getByRole("button", { name: "Importar archivos…" }));
    await wait(0);
    expect(dialogs.openDialog).toHaveBeenCalledWith({
      multiple: true,
      title: "Importar imágenes y videos",
      filters: [{ name: "Imágenes y video", extensions: ["png", "jpg", "jpeg", "webp", "gif", "bmp", "mp4", "webm", "mov", "m4v"] }],
    });
    expect(screen.getByRole("button", { name: "Importando 1/2…" })).toBeDisabled();
    await wait(20);
    expect(screen.getByRole("status")).toHaveTextContent("1 agregados · 1 ya estaban en la biblioteca");
    expect(screen.getByRole("button", { name: "Importar archivos…" })).toBeEnabled();
    expect(screen.getByRole("region", { name: "Detalle del medio" })).toBeInTheDocument();
    expect(screen.getByRole("textbox", { name: "Nombre" })).toHaveValue("Nueva");
    await wait(8000);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("edits, uses as background and deletes with a warning about its uses", async () => {
    await showScreen();
    fireEvent.click(screen.getByRole("button", { name: "Fondo" }));
    await wait(0);
    const panel = screen.getByRole("region", { name: "Detalle del medio" });
    expect(within(panel).getByText("1920 × 1080")).toBeInTheDocument();
    expect(within(panel).getByText("2.5 MB")).toBeInTheDocument();
    expect(within(panel).getByText("En uso: servicio «Domingo»")).toBeInTheDocument();

    const save = within(panel).getByRole("button", { name: "Guardar" });
    fireEvent.change(within(panel).getByRole("textbox", { name: "Nombre" }), { target: { value: " Fondo " } });
    expect(save).toBeDisabled();
    fireEvent.change(within(panel).getByRole("textbox", { name: "Etiquetas" }), { target: { value: "Navidad, cálido," } });
    expect(save).toBeEnabled();
    fireEvent.click(save);
    await wait(0);
    expect(sent("update_media")).toEqual([["update_media", { id: 1, change: { name: " Fondo ", folderId: 5, tags: ["Navidad", "cálido"] } }]]);

    fireEvent.click(within(panel).getByRole("button", { name: "Usar de fondo ahora" }));
    expect(liveStore.getState().layers.background).toEqual({ kind: "image", src: "asset://localhost/%2Fdatos%2Fmedia%2F1.png", fit: "cover" });
    expect(sent("set_background")).toHaveLength(0);

    dialogs.askDialog.mockResolvedValue(true);
    fireEvent.click(within(panel).getByRole("button", { name: "Eliminar" }));
    await wait();
    expect(dialogs.askDialog.mock.calls[0][0]).toBe(
      "¿Eliminar «Fondo» de la biblioteca? Se borra el archivo copiado, no el original.\n" +
        "Se usa en: servicio «Domingo». Esos elementos mostrarán un aviso (los servicios) o un fondo negro (los temas).",
    );
    expect(sent("delete_media")).toEqual([["delete_media", { id: 1 }]]);
    expect(screen.getByText("Elige un medio para ver sus datos, ponerle etiquetas o cambiarlo de carpeta.")).toBeInTheDocument();
  });
});
