import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ModalFrame } from "./ModalFrame";

function Stack({ onEditorClose }: { onEditorClose: () => void }) {
  const [picker, setPicker] = useState(true);
  return (
    <ModalFrame title="Editar elemento" onClose={onEditorClose}>
      <input aria-label="Título" defaultValue="Mis cambios" />
      {picker && (
        <ModalFrame title="Elegir medio" wide onClose={() => setPicker(false)}>
          <p>lista</p>
        </ModalFrame>
      )}
    </ModalFrame>
  );
}

describe("ModalFrame", () => {
  const globalKeys = vi.fn();
  afterEach(() => {
    window.removeEventListener("keydown", globalKeys);
    globalKeys.mockReset();
  });

  it("closes only the topmost dialog on Escape and keeps the key from the console", () => {
    window.addEventListener("keydown", globalKeys);
    const editorClose = vi.fn();
    render(<Stack onEditorClose={editorClose} />);
    fireEvent.keyDown(screen.getByText("lista"), { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Elegir medio" })).not.toBeInTheDocument();
    expect(editorClose).not.toHaveBeenCalled();
    expect(screen.getByLabelText("Título")).toHaveValue("Mis cambios");
    expect(globalKeys).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByLabelText("Título"), { key: "Escape" });
    expect(editorClose).toHaveBeenCalledTimes(1);
  });

  it("lets other keys through, and Escape reaches the console once no dialog is open", () => {
    window.addEventListener("keydown", globalKeys);
    const { unmount } = render(
      <ModalFrame title="Nuevo servicio" onClose={() => {}}>
        x
      </ModalFrame>,
    );
    fireEvent.keyDown(window, { key: "a" });
    expect(globalKeys).toHaveBeenCalledTimes(1);
    unmount();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(globalKeys).toHaveBeenCalledTimes(2);
  });

  it("closes on a press that starts on the backdrop, not on one inside the dialog", () => {
    const onClose = vi.fn();
    render(
      <ModalFrame title="Traducciones" onClose={onClose}>
        <p>contenido</p>
      </ModalFrame>,
    );
    const dialog = screen.getByRole("dialog", { name: "Traducciones" });
    fireEvent.mouseDown(screen.getByText("contenido"));
    fireEvent.mouseUp(dialog.parentElement!);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(dialog.parentElement!);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Cerrar" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it.each([
    [{}, ["max-h-[88vh]", "max-w-xl"], "overflow-y-auto"],
    [{ wide: true }, ["max-h-[88vh]", "max-w-3xl"], "overflow-y-auto"],
    [{ full: true, wide: true }, ["h-[88vh]", "max-w-6xl"], "overflow-hidden"],
  ])("sizes %j", (size, dialogClasses, bodyClass) => {
    render(
      <ModalFrame title="Diálogo" onClose={() => {}} {...size}>
        <p>cuerpo</p>
      </ModalFrame>,
    );
    expect(screen.getByRole("dialog", { name: "Diálogo" })).toHaveClass(...dialogClasses);
    expect(screen.getByText("cuerpo").parentElement).toHaveClass(bodyClass);
  });
});
