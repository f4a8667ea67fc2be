import { useEffect, useState } from "react";
import { liveStore } from "../../console/liveStore";
import { playAgainFromStart } from "../../renderer/mediaCache";
import { fileUrl, mediaApi, type MediaFolder, type MediaRecord, type MediaUsage } from "../../console/mediaApi";
import { dangerButtonClass, inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { confirmDialog } from "../../console/nativeDialogs";
import { deleteQuestion, formDiffers, formFromRecord, readableSize, tagList, usageList, usageNamesAnything, type DetailForm } from "./mediaText";

export interface MediaNotice {
  tone: "ok" | "error";
  text: string;
}

interface Props {
  row: MediaRecord;
  folders: MediaFolder[];
  onChanged: () => void;
  onDeleted: () => void;
  onNotice: (notice: MediaNotice) => void;
}

function Fact({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex justify-between gap-2 text-[11px]">
      <dt className="text-zinc-500">{label}</dt>
      <dd className="text-zinc-300">{value}</dd>
    </div>
  );
}

function Preview({ row }: { row: MediaRecord }) {
  return (
    <div className="aspect-video overflow-hidden rounded-lg bg-black">
      {row.kind === "video" ? (
        <video
          key={row.id}
          src={fileUrl(row)}
          controls
          muted
          onEnded={(event) => playAgainFromStart(event.currentTarget)}
          className="h-full w-full object-contain"
        />
      ) : (
        <img src={fileUrl(row)} alt={row.name} className="h-full w-full object-contain" />
      )}
    </div>
  );
}

function useUsage(id: number): MediaUsage | null {
  const [usage, setUsage] = useState<{ id: number; value: MediaUsage | null } | null>(null);
  useEffect(() => {
    let current = true;
    mediaApi
      .usage(id)
      .then((value) => current && setUsage({ id, value }))
      .catch(() => current && setUsage({ id, value: null }));
    return () => {
      current = false;
    };
  }, [id]);
  return usage?.id === id ? usage.value : null;
}

export function MediaDetailPanel({ row, folders, onChanged, onDeleted, onNotice }: Props) {
  const [form, setForm] = useState<DetailForm>(() => formFromRecord(row));
  useEffect(() => setForm(formFromRecord(row)), [row]);
  const usage = useUsage(row.id);
  const canSave = formDiffers(form, row) && form.name.trim() !== "";

  const save = async () => {
    try {
      await mediaApi.update(row.id, { name: form.name, folderId: form.folderId, tags: tagList(form.tagText) });
      onChanged();
    } catch (error) {
      onNotice({ tone: "error", text: errorMessage(error) });
    }
  };
  const useAsBackground = () => liveStore.getState().setBackground({ kind: row.kind, src: fileUrl(row), fit: "cover" });
  const remove = async () => {
    try {
      const sure = await confirmDialog(deleteQuestion(row, usage), { kind: "warning", okLabel: "Eliminar", cancelLabel: "Cancelar" });
      if (!sure) return;
      await mediaApi.remove(row.id);
      onDeleted();
    } catch (error) {
      onNotice({ tone: "error", text: errorMessage(error) });
    }
  };

  return (
    <section aria-label="Detalle del medio" className="flex flex-col gap-3 p-3">
      <Preview row={row} />
      <dl className="flex flex-col gap-1">
        <Fact label="Tipo" value={row.kind === "image" ? "Imagen" : "Video"} />
        {row.width !== null && row.height !== null && <Fact label="Tamaño" value={`${row.width} × ${row.height}`} />}
        <Fact label="Peso" value={readableSize(row.sizeBytes)} />
        <Fact label="Agregado" value={new Date(row.createdAt * 1000).toLocaleDateString("es-MX", { dateStyle: "short" })} />
      </dl>
      <label className="flex flex-col gap-1 text-[11px] text-zinc-500">
        Nombre
        <input className={inputClass} value={form.name} onChange={(e) => setForm({ ...form, name: e.target.value })} />
      </label>
      <label className="flex flex-col gap-1 text-[11px] text-zinc-500">
        Carpeta
        <select
          className={inputClass}
          value={form.folderId ?? ""}
          onChange={(e) => setForm({ ...form, folderId: e.target.value === "" ? null : Number(e.target.value) })}
        >
          <option value="">Sin carpeta</option>
          {folders.map((folder) => (
            <option key={folder.id} value={folder.id}>
              {folder.name}
            </option>
          ))}
        </select>
      </label>
      <label className="flex flex-col gap-1 text-[11px] text-zinc-500">
        Etiquetas
        <input
          className={inputClass}
          placeholder="fondo, navidad, cálido…"
          value={form.tagText}
          onChange={(e) => setForm({ ...form, tagText: e.target.value })}
        />
      </label>
      {usageNamesAnything(usage) && <p className="text-[11px] text-amber-300">En uso: {usageList(usage)}</p>}
      <div className="flex flex-wrap gap-2">
        <button type="button" className={primaryButtonClass} disabled={!canSave} onClick={save}>
          Guardar
        </button>
        <button type="button" className={secondaryButtonClass} title="Cambia solo el fondo de la salida en vivo" onClick={useAsBackground}>
          Usar de fondo ahora
        </button>
        <button type="button" className={dangerButtonClass} onClick={remove}>
          Eliminar
        </button>
      </div>
    </section>
  );
}
