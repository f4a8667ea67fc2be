// The service archive actions of the services screen: export the open service, import an archive.
import type { ServiceExportReport, ServiceImportReport } from "../../console/serviceApi";
import { serviceStore } from "../../console/serviceStore";
import { errorMessage } from "../../windows/ipc";
import { choosePath, chooseSavePath } from "../../console/nativeDialogs";
import { errorNotice, type Notice } from "./notice";

const OLS_FILTER = { name: "Servicio Orlenta", extensions: ["ols"] };

const loadServiceApi = async () => (await import("../../console/serviceApi")).serviceApi;

export function exportNotice(report: ServiceExportReport): Notice {
  let text = `Exportado: ${report.items} ítems, ${report.songs} canciones, ${report.media} medios`;
  if (report.missing.length > 0) text += ` · No se pudo incluir: ${report.missing.join("; ")}`;
  return { tone: report.missing.length > 0 ? "error" : "ok", text };
}

export function importNotice(report: ServiceImportReport): Notice {
  let text = [
    `«${report.name}» importado`,
    `${report.songsCreated} canciones nuevas`,
    `${report.songsReused} ya existían`,
    `${report.mediaImported} medios`,
  ].join(" · ");
  if (report.skipped.length > 0) text += ` · Omitido: ${report.skipped.join("; ")}`;
  return { tone: report.skipped.length > 0 ? "error" : "ok", text };
}

// Resolves when the action is over; never rejects. Cancelling the dialog sends no notice.
export async function exportOpenService(id: number, name: string, onNotice: (notice: Notice) => void): Promise<void> {
  const path = await chooseSavePath("services.archive", `${name}.ols`, { title: "Exportar servicio", filters: [OLS_FILTER] });
  if (!path) return;
  try {
    await serviceStore.getState().flush();
    const api = await loadServiceApi();
    const report = await api.exportOls(id, path, () => {});
    onNotice(exportNotice(report));
  } catch (error) {
    onNotice(errorNotice(errorMessage(error)));
  }
}

export async function importServiceArchive(onNotice: (notice: Notice) => void): Promise<void> {
  const chosen = await choosePath("services.archive", { title: "Archivo de servicio", filters: [OLS_FILTER] });
  if (!chosen) return;
  try {
    const api = await loadServiceApi();
    const report = await api.importOls(chosen, () => {});
    await serviceStore.getState().refreshList();
    await serviceStore.getState().openService(report.serviceId);
    onNotice(importNotice(report));
  } catch (error) {
    onNotice(errorNotice(errorMessage(error)));
  }
}
