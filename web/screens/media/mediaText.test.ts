import { describe, expect, it } from "vitest";
import type { MediaRecord } from "../../console/mediaApi";
import { deleteQuestion, formDiffers, importNotice, pickerImportStatus, readableSize, tagList } from "./mediaText";

const row: MediaRecord = {
  id: 1,
  kind: "image",
  name: "Fondo",
  path: "/m/a.png",
  thumbPath: null,
  width: 10,
  height: 10,
  sizeBytes: 5,
  folderId: null,
  tags: ["navidad", "cálido"],
  createdAt: 0,
};

describe("media texts", () => {
  it.each([
    [0, "1 KB"],
    [500, "1 KB"],
    [1536, "2 KB"],
    [1048575, "1024 KB"],
    [1048576, "1.0 MB"],
    [2621440, "2.5 MB"],
  ])("size %i reads %s", (bytes, text) => expect(readableSize(bytes)).toBe(text));

  it("makes the same tag list with stray commas", () => {
    expect(tagList("navidad, cálido")).toEqual(["navidad", "cálido"]);
    expect(tagList(" navidad,, cálido ,")).toEqual(["navidad", "cálido"]);
    expect(tagList("  ")).toEqual([]);
  });

  it.each([
    [{ name: " Fondo ", folderId: null, tagText: "navidad, cálido" }, false],
    [{ name: "Fondo", folderId: null, tagText: "navidad,, cálido," }, false],
    [{ name: "Fondo", folderId: 3, tagText: "navidad, cálido" }, true],
    [{ name: "Fondo", folderId: null, tagText: "cálido, navidad" }, true],
    [{ name: "Fondo 2", folderId: null, tagText: "navidad, cálido" }, true],
  ])("form %j differs: %s", (form, differs) => expect(formDiffers(form, row)).toBe(differs));

  it("words the import results", () => {
    const report = { added: [row, row], duplicates: [row], failed: [] };
    expect(importNotice(report)).toEqual({ tone: "ok", text: "2 agregados · 1 ya estaban en la biblioteca" });
    const failed = { ...report, failed: [{ name: "a.txt", reason: "no" }, { name: "b.png", reason: "rota" }] };
    expect(importNotice(failed)).toEqual({
      tone: "error",
      text: "2 agregados · 1 ya estaban en la biblioteca · No se pudieron importar: a.txt (no); b.png (rota)",
    });
    expect(pickerImportStatus(failed)).toBe("2 agregados · 1 ya existían · 2 con error");
  });

  it("names the uses in the deletion question", () => {
    expect(deleteQuestion(row, null)).toBe("¿Eliminar «Fondo» de la biblioteca? Se borra el archivo copiado, no el original.");
    expect(deleteQuestion(row, { services: ["Domingo"], themes: ["Azul"] })).toBe(
      "¿Eliminar «Fondo» de la biblioteca? Se borra el archivo copiado, no el original.\n" +
        "Se usa en: servicio «Domingo», tema «Azul». Esos elementos mostrarán un aviso (los servicios) o un fondo negro (los temas).",
    );
  });
});
