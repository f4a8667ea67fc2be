// Alerts over the live picture: templates with a number gap, the message, and the history.
import { useEffect, useState } from "react";
import { alertSummary, alertsApi, fillAlertNumber, type AlertHistoryEntry, type AlertMode, type AlertPosition, type AlertTemplate } from "../../console/alertsApi";
import { liveStore } from "../../console/liveStore";
import { inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { useAddQueue } from "../../console/useAddQueue";
import { errorMessage } from "../../windows/ipc";
import { PanelSelect } from "./PanelSelect";

const durations: { label: string; value: number | null }[] = [
  { label: "10 s", value: 10 },
  { label: "20 s", value: 20 },
  { label: "30 s", value: 30 },
  { label: "1 min", value: 60 },
  { label: "Hasta ocultar", value: null },
];
const modes: { label: string; value: AlertMode }[] = [
  { label: "Cartel", value: "banner" },
  { label: "Corredizo", value: "ticker" },
];
const positions: { label: string; value: AlertPosition }[] = [
  { label: "Abajo", value: "bottom" },
  { label: "Arriba", value: "top" },
];

const HISTORY_SHOWN = 12;

// Digits only, at most four.
export function quickNumberOf(text: string): string {
  return text.replace(/\D/g, "").slice(0, 4);
}

// The new list, or the current one when nothing changed (an empty reload costs no render).
export function sameList<T>(current: T[], next: T[] | null | undefined): T[] {
  const list = Array.isArray(next) ? next : [];
  return list.length === 0 && current.length === 0 ? current : list;
}

function sentTime(sentAt: number): string {
  return new Date(sentAt * 1000).toLocaleTimeString("es-MX", { hour: "2-digit", minute: "2-digit" });
}

export function AlertsPanel() {
  const [message, setMessage] = useState("");
  const [quickNumber, setQuickNumber] = useState("");
  const [position, setPosition] = useState<AlertPosition>("bottom");
  const [mode, setMode] = useState<AlertMode>("banner");
  const [duration, setDuration] = useState<number | null>(20);
  const [templates, setTemplates] = useState<AlertTemplate[]>([]);
  const [history, setHistory] = useState<AlertHistoryEntry[]>([]);
  const [error, setError] = useState<string | null>(null);
  const alertLive = liveStore((state) => state.layers.alerts !== null);

  const reload = () =>
    Promise.all([alertsApi.alertTemplates(), alertsApi.alertHistory(HISTORY_SHOWN)]).then(
      ([nextTemplates, nextHistory]) => {
        setTemplates((current) => sameList(current, nextTemplates));
        setHistory((current) => sameList(current, nextHistory));
      },
      (failure) => setError(errorMessage(failure)),
    );
  useEffect(() => void reload(), []);

  const filled = fillAlertNumber(message, quickNumber);
  const sendable = filled.trim() !== "" && !filled.includes("__");
  const preview = filled.includes("__") ? "Escribe el número →" : filled.trim() === "" ? "Vista previa del mensaje" : filled;

  const send = async (text: string, at: AlertPosition, as: AlertMode, seconds: number | null) => {
    liveStore.getState().setAlert({ message: text, position: at, mode: as, durationSec: seconds });
    try {
      await alertsApi.recordAlert({ message: text.trim(), position: at, mode: as, durationSec: seconds });
    } catch (failure) {
      setError(errorMessage(failure));
    }
    await reload();
  };
  const show = () => sendable && void send(filled, position, mode, duration);
  const queue = useAddQueue();
  const saveTemplate = async () => {
    try {
      await alertsApi.addAlertTemplate(message);
    } catch (failure) {
      setError(errorMessage(failure));
      return;
    }
    await reload();
  };

  return (
    <div className="flex flex-col gap-4 text-[12px]">
      <section aria-label="Plantillas" className="space-y-2">
        <h3 className="text-[10px] font-bold uppercase tracking-[0.2em] text-zinc-500">Plantillas</h3>
        <ul className="flex flex-wrap gap-1.5">
          {templates.map((template) => (
            <li key={template.id} className="group relative max-w-full">
              <button type="button" title={template.text} onClick={() => setMessage(template.text)} className="block max-w-full truncate rounded-full border border-white/10 py-1 pl-2.5 pr-6 text-[11px] text-zinc-300 hover:border-orl-gold/40">
                {template.text}
              </button>
              <button
                type="button"
                aria-label={`Quitar plantilla ${template.text}`}
                onClick={() => void alertsApi.deleteAlertTemplate(template.id).then(reload)}
                className="absolute right-1.5 top-1/2 -translate-y-1/2 text-[10px] text-zinc-500 opacity-0 hover:text-red-400 focus:opacity-100 group-hover:opacity-100"
              >
                ✕
              </button>
            </li>
          ))}
        </ul>
      </section>
      <div className="space-y-2">
        <textarea rows={2} className={inputClass} placeholder="Mensaje. Usa __ donde va el número" aria-label="Mensaje de la alerta" value={message} onChange={(event) => setMessage(event.target.value)} />
        <div className="flex items-center gap-2">
          <input
            className={`${inputClass.replace("w-full", "w-16")} shrink-0 text-center`}
            placeholder="Nº"
            aria-label="Número rápido"
            inputMode="numeric"
            value={quickNumber}
            onChange={(event) => setQuickNumber(quickNumberOf(event.target.value))}
            onKeyDown={(event) => {
              if (event.key === "Enter") show();
            }}
          />
          <p className={`min-w-0 flex-1 truncate text-[11px] ${filled.includes("__") ? "text-orl-gold" : "text-zinc-400"}`} title={preview}>
            {preview}
          </p>
        </div>
        <div className="grid grid-cols-3 gap-2">
          <PanelSelect label="Tipo de alerta" value={mode} options={modes} onChange={setMode} />
          <PanelSelect label="Posición" value={position} options={positions} onChange={setPosition} />
          <PanelSelect label="Duración" value={duration} options={durations} onChange={setDuration} />
        </div>
        <div className="flex gap-2">
          <button type="button" className={`${primaryButtonClass} flex-1`} disabled={!sendable} onClick={show}>
            Mostrar
          </button>
          <button type="button" className={`${secondaryButtonClass} flex-1`} disabled={!alertLive} onClick={() => liveStore.getState().setAlert(null)}>
            Ocultar
          </button>
        </div>
        <button type="button" className="text-[11px] text-orl-gold hover:underline disabled:opacity-30 disabled:no-underline" disabled={message.trim() === "" || queue.pending("template")} onClick={queue.press("template", saveTemplate)}>
          + Guardar el mensaje como plantilla
        </button>
        {error && (
          <p role="alert" className="text-[11px] text-red-400">
            {error}
          </p>
        )}
      </div>
      <section aria-label="Historial" className="space-y-2">
        <div className="flex items-center justify-between">
          <h3 className="text-[10px] font-bold uppercase tracking-[0.2em] text-zinc-500">Historial</h3>
          {history.length > 0 && (
            <button type="button" className="text-[10px] text-zinc-500 hover:text-red-400" onClick={() => void alertsApi.clearAlertHistory().then(reload)}>
              Borrar
            </button>
          )}
        </div>
        {history.length === 0 ? (
          <p className="text-[11px] text-zinc-600">Aún no se ha mostrado ninguna alerta.</p>
        ) : (
          <ul className="space-y-1">
            {history.map((entry) => (
              <li key={entry.id} className="flex items-center gap-2 rounded-lg border border-white/5 px-2 py-1.5">
                <div className="min-w-0 flex-1">
                  <p className="truncate text-zinc-200" title={entry.message}>
                    {entry.message}
                  </p>
                  <p className="text-[10px] text-zinc-500">
                    {sentTime(entry.sentAt)} · {alertSummary(entry)}
                  </p>
                </div>
                <button type="button" className={secondaryButtonClass} onClick={() => void send(entry.message, entry.position, entry.mode, entry.durationSec)}>
                  Reenviar
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
