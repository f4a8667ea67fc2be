// Texts and small rules of the media views: sizes, tag lists, the import notice.
import type { MediaImportReport, MediaRecord, MediaUsage } from "../../console/mediaApi";

const MIB = 1048576;

// "2.5 MB" from 1 MiB on; below it whole KiB, at least 1.
export function readableSize(bytes: number): string {
  if (bytes >= MIB) return `${(bytes / MIB).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

// Split at commas, trimmed, empty pieces dropped.
export function tagList(text: string): string[] {
  return text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece.length > 0);
}

export interface DetailForm {
  name: string;
  folderId: number | null;
  tagText: string;
}

export function formFromRecord(row: MediaRecord): DetailForm {
  return { name: row.name, folderId: row.folderId, tagText: row.tags.join(", ") };
}

export function formDiffers(form: DetailForm, row: MediaRecord): boolean {
  return form.name.trim() !== row.name || form.folderId !== row.folderId || tagList(form.tagText).join("|") !== row.tags.join("|");
}

// "servicio «A», tema «B»"
export function usageList(usage: MediaUsage): string {
  return [...usage.services.map((name) => `servicio «${name}»`), ...usage.themes.map((name) => `tema «${name}»`)].join(", ");
}

export function usageNamesAnything(usage: MediaUsage | null): usage is MediaUsage {
  return !!usage && usage.services.length + usage.themes.length > 0;
}

export function deleteQuestion(row: MediaRecord, usage: MediaUsage | null): string {
  let text = `¿Eliminar «${row.name}» de la biblioteca? Se borra el archivo copiado, no el original.`;
  if (usageNamesAnything(usage)) {
    text += `\nSe usa en: ${usageList(usage)}. Esos elementos mostrarán un aviso (los servicios) o un fondo negro (los temas).`;
  }
  return text;
}

export function importNotice(report: MediaImportReport): { tone: "ok" | "error"; text: string } {
  let text = `${report.added.length} agregados · ${report.duplicates.length} ya estaban en la biblioteca`;
  if (report.failed.length > 0) {
    text += " · No se pudieron importar: " + report.failed.map((f) => `${f.name} (${f.reason})`).join("; ");
  }
  return { tone: report.failed.length > 0 ? "error" : "ok", text };
}

export function pickerImportStatus(report: MediaImportReport): string {
  return `${report.added.length} agregados · ${report.duplicates.length} ya existían · ${report.failed.length} con error`;
}
