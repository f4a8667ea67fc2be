import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { BibleDetection } from "../../console/bibleImportApi";
import { dialogFailureText } from "../../console/nativeDialogs";
import { toastStore } from "../../console/toastStore";
import { BibleImportSection, reloadFailedText } from "./BibleImportSection";

const ipc = vi.hoisted(() => ({ invokeCommand: vi.fn() }));
vi.mock("../../windows/ipc", async (original) => ({
  ...(await original<typeof import("../../windows/ipc")>()),
  invokeCommand: ipc.invokeCommand,
}));
const dialogs = vi.hoisted(() => ({ openDialog: vi.fn() }));
vi.mock("../../windows/shellOps", async (original) => ({
  ...(await original<typeof import("../../windows/shellOps")>()),
  ...dialogs,
}));

const openLp: BibleDetection = {
  format: "open_lp",
  meta: { code: "RV60", name: "Reina Valera 1960", language: "", copyright: null },
  books: 66,
  verses: 31102,
};

let progress: ((message: { done: number; total: number }) => void) | null;
let finishImport: (() => void) | null;
let failImport: ((text: string) => void) | null;

function mount(installed: string[] = []) {
  const onClose = vi.fn();
  const onImported = vi.fn(async () => {});
  render(<BibleImportSection installed={installed} onClose={onClose} onImported={onImported} />);
  return { onClose, onImported };
}

async function choose(path: string | null) {
  dialogs.openDialog.mockResolvedValueOnce(path);
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Elegir archivo…" })));
}

beforeEach(() => {
  progress = null;
  finishImport = failImport = null;
  dialogs.openDialog.mockReset();
  ipc.invokeCommand.mockReset();
  ipc.invokeCommand.mockImplementation((command: string, args: Record<string, unknown>) => {
    if (command === "detect_bible_import") {
      if (args.path === "/biblias/rota.xml") return Promise.reject("XML OSIS inválido: línea 3: fallo");
      return Promise.resolve(openLp);
    }
    if (command === "import_bible") {
      progress = (args.onProgress as { onmessage: (m: { done: number; total: number }) => void }).onmessage;
      const meta = args.meta as { code: string };
      return new Promise((resolve, reject) => {
        finishImport = () => resolve({ code: meta.code.replace(/[^A-Za-z0-9]/g, "").toUpperCase(), books: 66, verses: 2500 });
        failImport = (text) => reject(text);
      });
    }
    return Promise.reject(`unexpected ${command}`);
  });
});

describe("BibleImportSection", () => {
  it("asks for one Bible file and stays idle when cancelled, clearing an earlier error", async () => {
    mount();
    expect(screen.getByText(/Los archivos deben estar en UTF-8/)).toBeInTheDocument();
    await choose("/biblias/rota.xml");
    expect(screen.getByRole("alert")).toHaveTextContent("XML OSIS inválido: línea 3: fallo");
    await choose(null);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByRole("button", { name: "Elegir archivo…" })).toBeInTheDocument();
    expect(dialogs.openDialog).toHaveBeenCalledWith({
      title: "Archivo de Biblia",
      multiple: false,
      filters: [{ name: "Biblias", extensions: ["xml", "osis", "usfx", "zefania", "zip", "sqlite", "sqlite3", "db"] }],
    });
  });

  it("reviews the detection with Spanish preselected, warns about a replaced code and checks the code", async () => {
    mount(["RV60"]);
    await choose("/biblias/rv.sqlite");
    expect(screen.getByText(/Formato detectado/)).toHaveTextContent("Formato detectado: OpenLP (.sqlite) · 31,102 versículos · 66 libros");
    expect(screen.getByLabelText("Idioma")).toHaveValue("es");
    expect(screen.getByLabelText("Código")).toHaveAttribute("maxLength", "12");
    expect(screen.getByText("Ya existe una traducción con el código RV60: se reemplazará.")).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Código"), { target: { value: "rv-6" } });
    expect(screen.queryByText(/Ya existe/)).toBeNull();
    fireEvent.change(screen.getByLabelText("Código"), { target: { value: "rv-60" } });
    expect(screen.getByText(/Ya existe una traducción con el código RV60/)).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Código"), { target: { value: "-·-" } });
    expect(screen.getByRole("button", { name: "Importar" })).toBeDisabled();
    fireEvent.change(screen.getByLabelText("Código"), { target: { value: "RV" } });
    fireEvent.change(screen.getByLabelText("Nombre"), { target: { value: "  " } });
    expect(screen.getByRole("button", { name: "Importar" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(screen.getByRole("button", { name: "Elegir archivo…" })).toBeInTheDocument();
  });

  it("imports with progress, refreshes the translations and shows the done line", async () => {
    const { onClose, onImported } = mount();
    await choose("/biblias/rv.sqlite");
    fireEvent.change(screen.getByLabelText("Copyright"), { target: { value: "Dominio público" } });
    fireEvent.change(screen.getByLabelText("Código"), { target: { value: "rv-60" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Importar" })));
    expect(ipc.invokeCommand).toHaveBeenCalledWith("import_bible", expect.objectContaining({
      path: "/biblias/rv.sqlite",
      meta: { code: "rv-60", name: "Reina Valera 1960", language: "es", copyright: "Dominio público" },
    }));
    expect(screen.getByRole("status")).toHaveTextContent("Leyendo archivo…");
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "5");
    act(() => progress!({ done: 1000, total: 2500 }));
    expect(screen.getByRole("status")).toHaveTextContent("Importando 1,000 de 2,500 versículos…");
    act(() => progress!({ done: 2000, total: 2500 }));
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "80");
    await act(async () => finishImport!());
    expect(onImported).toHaveBeenCalledWith("RV60");
    expect(screen.getByRole("status")).toHaveTextContent("RV60: 2,500 versículos en 66 libros.");
    fireEvent.click(screen.getByRole("button", { name: "Listo" }));
    expect(onClose).toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Importar otra" }));
    expect(screen.getByRole("button", { name: "Elegir archivo…" })).toBeInTheDocument();
  });

  it("returns to idle with the command's text when the import fails", async () => {
    const { onImported } = mount();
    await choose("/biblias/rv.sqlite");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Importar" })));
    await act(async () => failImport!("database is locked"));
    expect(screen.getByRole("alert")).toHaveTextContent("database is locked");
    expect(screen.getByRole("button", { name: "Elegir archivo…" })).toBeInTheDocument();
    expect(onImported).not.toHaveBeenCalled();
  });

  it("shows a finished import as done when only the reload of the translations fails", async () => {
    const onImported = vi.fn(async () => Promise.reject("la base de datos aún no está lista"));
    render(<BibleImportSection installed={[]} onClose={vi.fn()} onImported={onImported} />);
    await choose("/biblias/rv.sqlite");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Importar" })));
    await act(async () => finishImport!());
    expect(screen.getByRole("status")).toHaveTextContent("RV60: 2,500 versículos en 66 libros.");
    expect(screen.getByRole("alert")).toHaveTextContent(reloadFailedText("la base de datos aún no está lista"));
    expect(screen.queryByRole("button", { name: "Elegir archivo…" })).toBeNull();
  });

  it("says so when the file dialog cannot open, instead of doing nothing", async () => {
    toastStore.setState({ toasts: [] });
    mount();
    dialogs.openDialog.mockRejectedValueOnce("operación del shell no disponible: open");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Elegir archivo…" })));
    expect(toastStore.getState().toasts.map((toast) => toast.text)).toEqual([dialogFailureText("operación del shell no disponible: open")]);
    expect(screen.getByRole("button", { name: "Elegir archivo…" })).toBeInTheDocument();
  });
});
