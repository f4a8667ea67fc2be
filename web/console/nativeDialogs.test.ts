import { beforeEach, describe, expect, it, vi } from "vitest";
import { ask, open, resetShellMock, save } from "../test/shellMock";
import { choosePath, choosePaths, chooseSavePath, confirmDialog, folderOf } from "./nativeDialogs";
import { toastStore } from "./toastStore";

vi.mock("../shell", () => import("../test/shellMock"));

const toasts = () => toastStore.getState().toasts.map(({ tone, text }) => `${tone}: ${text}`);
const startedIn = (mock: typeof open | typeof save) => (mock.mock.calls.at(-1)![0] as { defaultPath?: string }).defaultPath;

describe("native dialogs", () => {
  beforeEach(() => {
    resetShellMock();
    toastStore.setState({ toasts: [] });
  });

  it("says in a toast when a dialog cannot open, and counts it as cancelled", async () => {
    open.mockRejectedValue("operación del shell no disponible: open");
    save.mockRejectedValue(new Error("sin ventana"));
    ask.mockRejectedValue("sin ventana");
    const outcomes = [
      await choosePath("songs.import", { title: "Archivo de canciones" }),
      await choosePaths("media.import", { multiple: true }),
      await chooseSavePath("backups", "copia.olbackup", {}),
      await confirmDialog("¿Eliminar?", { kind: "warning" }),
    ];
    expect(outcomes).toEqual([null, [], null, false]);
    expect(toasts()).toEqual([
      "error: No se pudo abrir el diálogo: operación del shell no disponible: open",
      "error: No se pudo abrir el diálogo: operación del shell no disponible: open",
      "error: No se pudo abrir el diálogo: sin ventana",
      "error: No se pudo abrir el diálogo: sin ventana",
    ]);
  });

  it("starts each action's chooser in the folder last used for that action", async () => {
    await choosePath("songs.import", { directory: false });
    expect(startedIn(open)).toBeUndefined();

    open.mockResolvedValueOnce("/home/ana/himnos/Cuán grande.xml");
    await choosePath("songs.import", { directory: false });
    open.mockResolvedValueOnce(["/media/usb/fotos/a.jpg", "/media/usb/fotos/b.jpg"]);
    expect(await choosePaths("media.import", { multiple: true })).toEqual(["/media/usb/fotos/a.jpg", "/media/usb/fotos/b.jpg"]);
    await choosePath("songs.import", { directory: true });
    expect(startedIn(open)).toBe("/home/ana/himnos");
    await choosePaths("media.import", { multiple: true });
    expect(startedIn(open)).toBe("/media/usb/fotos");

    // A chosen folder is itself the place to start next time; a cancel forgets nothing.
    open.mockResolvedValueOnce("/home/ana/OpenLyrics");
    await choosePath("songs.import", { directory: true });
    await choosePath("songs.import", { directory: false });
    await choosePath("songs.import", { directory: false });
    expect(startedIn(open)).toBe("/home/ana/OpenLyrics");

    await chooseSavePath("backups", "Orlenta-1.olbackup", {});
    expect(startedIn(save)).toBe("Orlenta-1.olbackup");
    save.mockResolvedValueOnce("/srv/copias/Orlenta-1.olbackup");
    await chooseSavePath("backups", "Orlenta-1.olbackup", {});
    await chooseSavePath("backups", "Orlenta-2.olbackup", {});
    expect(startedIn(save)).toBe("/srv/copias/Orlenta-2.olbackup");
    await choosePath("backups", {});
    expect(startedIn(open)).toBe("/srv/copias");
  });

  it.each([
    ["/home/ana/a.xml", "/home/ana"],
    ["/a.xml", "/"],
    ["C:\\Users\\ana\\a.xml", "C:\\Users\\ana"],
  ])("the folder of %s is %s", (path, folder) => {
    expect(folderOf(path)).toBe(folder);
  });
});
