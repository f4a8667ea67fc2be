// The open service on the services screen: its header, the add buttons and the editable item list.
import { useEffect, useState, type ReactNode } from "react";
import type { MediaRow } from "../../console/mediaApi";
import { navStore } from "../../console/navStore";
import type { ServiceInput } from "../../console/serviceApi";
import type { ItemPayload } from "../../console/serviceItems";
import { saveStatusText, serviceStore, type ServiceDraft } from "../../console/serviceStore";
import { inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { pickableThemes, themeStore } from "../../console/themeStore";
import { useAddQueue } from "../../console/useAddQueue";
import { errorMessage } from "../../windows/ipc";
import { MediaPicker } from "../media/MediaPicker";
import { AddPassageDialog } from "./AddPassageDialog";
import { AddSongsDialog } from "./AddSongsDialog";
import { ItemEditorDialog } from "./ItemEditorDialog";
import { errorNotice, type Notice } from "./notice";
import { quickAddItems } from "./quickAddItems";
import { selectClass } from "./selectStyle";
import { exportOpenService } from "./serviceArchive";
import { ServiceItemList } from "./ServiceItemList";

type Dialog = "songs" | "passage" | "media" | null;

const updateMeta = (fields: Partial<ServiceInput>) => serviceStore.getState().updateMeta(fields);

function SaveStatus() {
  const status = serviceStore((state) => state.saveStatus);
  const error = serviceStore((state) => state.saveError);
  const tone = status === "error" ? "text-red-400" : status === "saved" ? "text-tally-preview" : "text-zinc-500";
  return (
    <span role="status" aria-live="polite" title={error ?? undefined} className={`shrink-0 text-[11px] ${tone}`}>
      {saveStatusText[status]}
    </span>
  );
}

function ExportButton({ serviceId, name, onNotice }: { serviceId: number; name: string; onNotice(notice: Notice): void }) {
  const [busy, setBusy] = useState(false);
  const run = async () => {
    setBusy(true);
    try {
      await exportOpenService(serviceId, name, onNotice);
    } finally {
      setBusy(false);
    }
  };
  return (
    <button type="button" disabled={busy} className={secondaryButtonClass} onClick={() => void run()}>
      Exportar .ols
    </button>
  );
}

function HeaderRow({ name, serviceId, onNotice }: { name: string; serviceId: number; onNotice(notice: Notice): void }) {
  const canUndo = serviceStore((state) => state.past.length > 0);
  const canRedo = serviceStore((state) => state.future.length > 0);
  return (
    <div className="flex items-center gap-3">
      <input
        aria-label="Nombre del servicio"
        className="min-w-0 flex-1 rounded-lg border border-transparent bg-transparent px-2 py-1 text-xl font-bold text-zinc-100 outline-none hover:border-white/10 focus:border-orl-gold/50"
        value={name}
        onChange={(event) => updateMeta({ name: event.target.value })}
      />
      <SaveStatus />
      <button type="button" title="Deshacer (⌘/Ctrl Z)" disabled={!canUndo} className={secondaryButtonClass} onClick={() => serviceStore.getState().undo()}>
        ↶ Deshacer
      </button>
      <button type="button" title="Rehacer (⌘/Ctrl Mayús Z)" disabled={!canRedo} className={secondaryButtonClass} onClick={() => serviceStore.getState().redo()}>
        ↷ Rehacer
      </button>
      <ExportButton serviceId={serviceId} name={name} onNotice={onNotice} />
      <button type="button" className={primaryButtonClass} onClick={() => navStore.getState().setView("live")}>
        Ir a En vivo
      </button>
    </div>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="block space-y-1">
      <span className="text-[11px] font-semibold text-zinc-400">{label}</span>
      {children}
    </label>
  );
}

function HeaderFields({ draft }: { draft: ServiceDraft }) {
  const themes = themeStore((state) => state.rows);
  const defaultUuid = themeStore((state) => state.defaultUuid);
  const defaultName = themes.find((row) => row.uuid === defaultUuid)?.name ?? "Clásico oscuro";
  return (
    <div className="grid grid-cols-3 gap-3">
      <Field label="Fecha">
        <input type="date" className={inputClass} value={draft.date ?? ""} onChange={(event) => updateMeta({ date: event.target.value || null })} />
      </Field>
      <Field label="Tema del servicio">
        <select
          aria-label="Tema del servicio"
          className={selectClass}
          value={draft.defaultTheme ?? ""}
          onChange={(event) => updateMeta({ defaultTheme: event.target.value || null })}
        >
          <option value="">Predeterminado ({defaultName})</option>
          {pickableThemes(themes, draft.defaultTheme ?? null).map((row) => (
            <option key={row.uuid} value={row.uuid}>
              {row.name}
            </option>
          ))}
        </select>
      </Field>
      <Field label="Notas del servicio">
        <input
          className={inputClass}
          placeholder="Recordatorios para el equipo"
          value={draft.notes ?? ""}
          onChange={(event) => updateMeta({ notes: event.target.value || null })}
        />
      </Field>
    </div>
  );
}

function AddButtons({ onDialog, onEdit, onNotice }: { onDialog(dialog: Dialog): void; onEdit(uid: string): void; onNotice(notice: Notice): void }) {
  const queue = useAddQueue();
  const quickAdd = (payload: ItemPayload, edit: boolean) =>
    serviceStore
      .getState()
      .addItem(payload)
      .then((uid) => edit && onEdit(uid))
      .catch((error: unknown) => onNotice(errorNotice(errorMessage(error))));
  return (
    <div className="flex flex-wrap gap-2">
      <button type="button" className={primaryButtonClass} onClick={() => onDialog("songs")}>
        + Canción…
      </button>
      <button type="button" className={primaryButtonClass} onClick={() => onDialog("passage")}>
        + Pasaje o lectura…
      </button>
      {quickAddItems.map(({ label, payload, edit }) => (
        <button key={label} type="button" className={secondaryButtonClass} disabled={queue.pending(label)} onClick={queue.press(label, () => quickAdd(payload, edit))}>
          {label}
        </button>
      ))}
      <button type="button" className={secondaryButtonClass} onClick={() => onDialog("media")}>
        + Imagen o video…
      </button>
    </div>
  );
}

function NoService() {
  return (
    <div className="mx-auto max-w-md pt-24 text-center">
      <h1 className="text-lg font-bold text-zinc-100">Servicios</h1>
      <p className="mt-2 text-sm text-zinc-500">Abre un servicio de la lista o crea uno nuevo. Todo lo que agregues desde Canciones y Biblias se guarda solo.</p>
    </div>
  );
}

export function ServiceEditor({ onNotice }: { onNotice(notice: Notice): void }) {
  const serviceId = serviceStore((state) => state.serviceId);
  const draft = serviceStore((state) => state.draft);
  const [editing, setEditing] = useState<string | null>(null);
  const [dialog, setDialog] = useState<Dialog>(null);
  // The editor follows its item: when undo or a removal takes the item away, it goes too, unsaved,
  // and a redo that brings the item back does not reopen it.
  const record = editing === null ? undefined : draft?.items.find((item) => item.uid === editing);
  useEffect(() => {
    if (editing !== null && !record) setEditing(null);
  }, [editing, record]);
  if (!draft || serviceId === null) return <NoService />;
  const close = () => setDialog(null);
  const addMedium = (row: MediaRow) => {
    const payload: ItemPayload = row.kind === "video" ? { kind: "video", mediaId: row.id } : { kind: "image", mediaId: row.id };
    serviceStore.getState().addItem(payload).catch((error: unknown) => onNotice(errorNotice(errorMessage(error))));
  };
  return (
    <div className="space-y-5">
      <HeaderRow name={draft.name} serviceId={serviceId} onNotice={onNotice} />
      <HeaderFields draft={draft} />
      <AddButtons onDialog={setDialog} onEdit={setEditing} onNotice={onNotice} />
      <ServiceItemList items={draft.items} onEdit={setEditing} />
      {record && (
        <ItemEditorDialog
          key={record.uid}
          record={record}
          onSave={(change) => serviceStore.getState().updateItem(record.uid, change)}
          onClose={() => setEditing(null)}
        />
      )}
      {dialog === "songs" && <AddSongsDialog onClose={close} />}
      {dialog === "passage" && <AddPassageDialog onClose={close} />}
      {dialog === "media" && <MediaPicker onPick={addMedium} onClose={close} />}
    </div>
  );
}
