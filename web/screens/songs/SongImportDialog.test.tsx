import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SongImportReport } from "../../console/songApi";
import { answerCommands, invoke, open, resetShellMock } from "../../test/shellMock";
import { SongImportDialog } from "./SongImportDialog";

vi.mock("../../shell", () => import("../../test/shellMock"));

type Progress = { onmessage(message: { done: number; total: number }): void };

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const report = (fields: Partial<SongImportReport> = {}): SongImportReport => ({
  source: "easy_worship", total: 0, imported: 0, duplicates: 0, failures: [], ...fields,
});

function renderDialog() {
  const onClose = vi.fn();
  const onImported = vi.fn();
  render(<SongImportDialog onClose={onClose} onImported={onImported} />);
  return { onClose, onImported };
}

describe("SongImportDialog", () => {
  beforeEach(() => resetShellMock());
  afterEach(() => cleanup());

  it("detects a folder, imports it with chunked progress and shows the report", async () => {
    const user = userEvent.setup();
    const run = deferred<SongImportReport>();
    let channel: Progress | null = null;
    answerCommands({
      detect_import: { source: "easy_worship" },
      import_library: (args: Record<string, unknown>) => {
        channel = args.onProgress as Progress;
        return run.promise;
      },
    });
    open.mockResolvedValue("/home/ana/Letras");
    const { onClose, onImported } = renderDialog();
    expect(screen.getByText(/Las canciones que ya existen se omiten\./)).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Elegir carpeta…" }));
    expect(open).toHaveBeenCalledWith({ multiple: false, directory: true, title: "Carpeta de canciones" });
    expect(await screen.findByText("EasyWorship / texto / RTF")).toBeInTheDocument();
    expect(screen.getByText("/home/ana/Letras")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Importar" }));
    expect(screen.getByRole("status")).toHaveTextContent("Leyendo archivos…");
    expect(screen.getByTestId("import-progress-bar")).toHaveStyle({ width: "5%" });
    expect(invoke).toHaveBeenCalledWith("import_library", expect.objectContaining({ path: "/home/ana/Letras" }));
    expect(Object.keys(invoke.mock.calls.find(([cmd]) => cmd === "import_library")![1]!)).toEqual(["path", "onProgress"]);

    act(() => channel!.onmessage({ done: 25, total: 60 }));
    expect(screen.getByRole("status")).toHaveTextContent("Importando 25 de 60…");
    expect(screen.getByTestId("import-progress-bar").style.width).toMatch(/^41\.66/);

    await act(async () =>
      run.resolve(report({ total: 60, imported: 57, duplicates: 1, failures: [{ title: "Rota", reason: "x" }, { title: "Rota", reason: "y" }] })),
    );
    expect(onImported).toHaveBeenCalledTimes(1);
    expect(screen.getByText("57").className).toContain("text-tally-preview");
    expect(screen.getByText("Duplicadas (omitidas)")).toBeInTheDocument();
    expect(screen.getByText("2").className).toContain("text-red-400");
    const failures = screen.getByRole("list", { name: "Canciones con error" });
    expect(failures).toHaveTextContent("Rota — x");
    expect(failures).toHaveTextContent("Rota — y");

    await user.click(screen.getByRole("button", { name: "Listo" }));
    expect(onClose).toHaveBeenCalled();
  });

  it("stays on the choice when the native dialog is cancelled or detection fails", async () => {
    const user = userEvent.setup();
    answerCommands({
      detect_import: () => Promise.reject(new Error("formato no reconocido: base SQLite sin tablas de OpenLP ni EasyWorship")),
    });
    renderDialog();
    await user.click(screen.getByRole("button", { name: "Elegir archivo…" }));
    expect(open).toHaveBeenCalledWith(expect.objectContaining({
      title: "Archivo de canciones",
      filters: [{ name: "Canciones", extensions: ["sqlite", "sqlite3", "db", "xml", "txt", "rtf"] }],
    }));
    expect(invoke).not.toHaveBeenCalledWith("detect_import", expect.anything());

    open.mockResolvedValue("/x/songs.db");
    await user.click(screen.getByRole("button", { name: "Elegir archivo…" }));
    expect(await screen.findByText("formato no reconocido: base SQLite sin tablas de OpenLP ni EasyWorship")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Elegir carpeta…" })).toBeInTheDocument();
  });

  it("returns to the choice after a failed import without refreshing the list", async () => {
    const user = userEvent.setup();
    answerCommands({
      detect_import: { source: "open_lyrics" },
      import_library: () => Promise.reject(new Error("la base de datos aún no está lista")),
    });
    open.mockResolvedValue("/x/a.xml");
    const { onImported } = renderDialog();
    await user.click(screen.getByRole("button", { name: "Elegir archivo…" }));
    expect(await screen.findByText("OpenLyrics (XML)")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Importar" }));
    expect(await screen.findByText("la base de datos aún no está lista")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Elegir archivo…" })).toBeInTheDocument();
    expect(onImported).not.toHaveBeenCalled();
  });

  it("still refreshes the list when closed while the import runs", async () => {
    const user = userEvent.setup();
    const run = deferred<SongImportReport>();
    answerCommands({ detect_import: { source: "open_lyrics" }, import_library: () => run.promise });
    open.mockResolvedValue("/x");
    const onImported = vi.fn();
    const { unmount } = render(<SongImportDialog onClose={() => {}} onImported={onImported} />);
    await user.click(screen.getByRole("button", { name: "Elegir carpeta…" }));
    await user.click(await screen.findByRole("button", { name: "Importar" }));
    unmount();
    await act(async () => run.resolve(report({ total: 1, imported: 1 })));
    expect(onImported).toHaveBeenCalledTimes(1);
  });

  it("shows an empty library as three zeros without a list", async () => {
    const user = userEvent.setup();
    answerCommands({ detect_import: { source: "open_lp" }, import_library: report({ source: "open_lp" }) });
    open.mockResolvedValue("/x/songs.sqlite");
    renderDialog();
    await user.click(screen.getByRole("button", { name: "Elegir archivo…" }));
    await user.click(await screen.findByRole("button", { name: "Importar" }));
    await screen.findByRole("button", { name: "Listo" });
    expect(screen.getAllByText("0")).toHaveLength(3);
    expect(screen.getAllByText("0")[2].className).toContain("text-zinc-500");
    expect(screen.queryByRole("list", { name: "Canciones con error" })).toBeNull();
  });
});
