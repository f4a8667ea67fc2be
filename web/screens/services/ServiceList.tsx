// The services aside: a new service, and the recent services to open, copy or delete.
import { useEffect } from "react";
import type { ServiceSummary } from "../../console/serviceApi";
import { serviceStore } from "../../console/serviceStore";
import { primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { confirmDialog } from "../../console/nativeDialogs";
import { errorMessage } from "../../windows/ipc";
import { errorNotice, type Notice } from "./notice";
import { importServiceArchive } from "./serviceArchive";
import { serviceDateLabel } from "./serviceDates";

interface Props {
  onNew(): void;
  onTemplate(summary: ServiceSummary): void;
  onNotice(notice: Notice): void;
}

export function deleteQuestion(name: string): string {
  return `¿Eliminar el servicio «${name}»? No se puede deshacer.`;
}

const smallButton = "rounded px-1.5 py-0.5 text-[10px] text-zinc-400 hover:bg-white/10 hover:text-zinc-100";

function ServiceRow({ summary, current, onTemplate, onNotice }: { summary: ServiceSummary; current: boolean } & Omit<Props, "onNew">) {
  const report = (error: unknown) => onNotice(errorNotice(errorMessage(error)));
  const open = () => serviceStore.getState().openService(summary.id).catch(report);
  const remove = async () => {
    try {
      const confirmed = await confirmDialog(deleteQuestion(summary.name), { title: "Eliminar servicio", kind: "warning", okLabel: "Eliminar", cancelLabel: "Cancelar" });
      if (confirmed) await serviceStore.getState().deleteService(summary.id);
    } catch (error) {
      report(error);
    }
  };
  return (
    <li className="group relative">
      <button
        type="button"
        aria-current={current ? "true" : undefined}
        onClick={open}
        className={`w-full rounded-lg border px-3 py-2 pr-24 text-left transition ${
          current ? "border-orl-gold/50 bg-orl-gold/5" : "border-transparent hover:bg-white/5"
        }`}
      >
        <span className={`block truncate text-sm font-medium ${current ? "text-orl-gold" : "text-zinc-200"}`}>{summary.name}</span>
        <span className="block truncate text-[11px] text-zinc-500">
          {serviceDateLabel(summary.date)} · {summary.itemCount} ítems
        </span>
      </button>
      <span className="absolute right-2 top-1/2 hidden -translate-y-1/2 items-center gap-1 group-focus-within:flex group-hover:flex">
        <button type="button" title="Usar como plantilla" className={smallButton} onClick={() => onTemplate(summary)}>
          Plantilla
        </button>
        <button type="button" aria-label={`Eliminar ${summary.name}`} className={`${smallButton} hover:text-red-400`} onClick={() => void remove()}>
          ✕
        </button>
      </span>
    </li>
  );
}

export function ServiceList({ onNew, onTemplate, onNotice }: Props) {
  const summaries = serviceStore((state) => state.summaries);
  const openId = serviceStore((state) => state.serviceId);
  useEffect(() => {
    serviceStore
      .getState()
      .refreshList()
      .catch((error: unknown) => onNotice(errorNotice(errorMessage(error))));
  }, [onNotice]);
  return (
    <div className="flex h-full flex-col gap-4">
      <button type="button" className={`${primaryButtonClass} py-2`} onClick={onNew}>
        + Nuevo servicio
      </button>
      <button type="button" className={secondaryButtonClass} onClick={() => void importServiceArchive(onNotice)}>
        Importar .ols
      </button>
      <h2 className="text-[10px] font-bold uppercase tracking-[0.18em] text-zinc-500">Recientes</h2>
      {summaries.length === 0 ? (
        <p className="text-xs text-zinc-500">Aún no hay servicios. Crea el del próximo domingo.</p>
      ) : (
        <ul aria-label="Recientes" className="-mr-2 min-h-0 flex-1 space-y-0.5 overflow-y-auto pr-2">
          {summaries.map((summary) => (
            <ServiceRow key={summary.id} summary={summary} current={summary.id === openId} onTemplate={onTemplate} onNotice={onNotice} />
          ))}
        </ul>
      )}
    </div>
  );
}
