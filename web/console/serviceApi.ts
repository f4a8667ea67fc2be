// The service commands, one method per command. Results and failures pass through unchanged.
import { invokeCommand, ProgressChannel } from "../windows/ipc";
import type { ItemRecord } from "./serviceItems";

export interface ServiceInput {
  name: string;
  date: string | null;
  defaultTheme: string | null;
  notes: string | null;
}

export interface ServiceMeta extends ServiceInput {
  id: number;
  uuid: string;
  createdAt: number;
  updatedAt: number;
}

export interface ServiceSummary extends ServiceMeta {
  itemCount: number;
}

export interface Service {
  meta: ServiceMeta;
  items: ItemRecord[];
}

export interface ServiceExportReport {
  items: number;
  songs: number;
  media: number;
  missing: string[];
}

export interface ServiceImportReport {
  serviceId: number;
  name: string;
  songsCreated: number;
  songsReused: number;
  mediaImported: number;
  skipped: string[];
}

type Progress = { done: number; total: number };

function progressChannel(onProgress: (progress: Progress) => void): ProgressChannel<Progress> {
  const channel = new ProgressChannel<Progress>();
  channel.onmessage = onProgress;
  return channel;
}

export const serviceApi = {
  list: () => invokeCommand<ServiceSummary[]>("list_services"),
  get: (id: number) => invokeCommand<Service>("get_service", { id }),
  latestId: () => invokeCommand<number | null>("latest_service_id"),
  create: (input: ServiceInput) => invokeCommand<Service>("create_service", { input }),
  save: (id: number, input: ServiceInput, items: ItemRecord[]) => invokeCommand<null>("save_service", { id, input, items }),
  duplicate: (id: number, input: ServiceInput) => invokeCommand<number>("duplicate_service", { id, input }),
  remove: (id: number) => invokeCommand<null>("delete_service", { id }),
  exportOls: (id: number, path: string, onProgress: (progress: Progress) => void) =>
    invokeCommand<ServiceExportReport>("export_service", { id, path, onProgress: progressChannel(onProgress) }),
  importOls: (path: string, onProgress: (progress: Progress) => void) =>
    invokeCommand<ServiceImportReport>("import_service", { path, onProgress: progressChannel(onProgress) }),
};
