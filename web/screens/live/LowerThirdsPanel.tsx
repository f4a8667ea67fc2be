// Lower thirds over the live picture: a speaker's name, role and message title, and presets.
import { useEffect, useState } from "react";
import { alertsApi, type LowerThirdPreset } from "../../console/alertsApi";
import { liveStore } from "../../console/liveStore";
import { inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { useAddQueue } from "../../console/useAddQueue";
import type { LowerThirdOverlay } from "../../renderer/frame";
import { errorMessage } from "../../windows/ipc";
import { sameList } from "./AlertsPanel";
import { PanelSelect } from "./PanelSelect";

const durations: { label: string; value: number | null }[] = [
  { label: "8 s", value: 8 },
  { label: "15 s", value: 15 },
  { label: "30 s", value: 30 },
  { label: "Hasta ocultar", value: null },
];
const styles: { label: string; value: LowerThirdOverlay["style"] }[] = [
  { label: "Tarjeta", value: "bar" },
  { label: "Banda completa", value: "band" },
];

export function presetSubtitle(preset: Pick<LowerThirdPreset, "role" | "messageTitle">): string {
  const parts = [preset.role, preset.messageTitle].filter((part): part is string => !!part && part.trim() !== "");
  return parts.length > 0 ? parts.join(" · ") : "Sin cargo";
}

const orNull = (text: string) => (text.trim() === "" ? null : text);

export function LowerThirdsPanel() {
  const [name, setName] = useState("");
  const [role, setRole] = useState("");
  const [title, setTitle] = useState("");
  const [style, setStyle] = useState<LowerThirdOverlay["style"]>("bar");
  const [duration, setDuration] = useState<number | null>(15);
  const [presets, setPresets] = useState<LowerThirdPreset[]>([]);
  const [error, setError] = useState<string | null>(null);
  const lowerThirdLive = liveStore((state) => state.layers.lowerThird !== null);

  const reload = () => alertsApi.lowerThirds().then((next) => setPresets((current) => sameList(current, next)), (failure) => setError(errorMessage(failure)));
  useEffect(() => void reload(), []);

  const named = name.trim() !== "";
  const show = () => liveStore.getState().setLowerThird({ name, role: orNull(role), title: orNull(title), style, durationSec: duration });
  const queue = useAddQueue();
  const savePerson = async () => {
    try {
      await alertsApi.addLowerThird({ label: null, name, role: orNull(role), messageTitle: orNull(title) });
    } catch (failure) {
      setError(errorMessage(failure));
      return;
    }
    setError(null);
    await reload();
  };

  return (
    <div className="flex flex-col gap-4 text-[12px]">
      <section aria-label="Guardados" className="space-y-2">
        <h3 className="text-[10px] font-bold uppercase tracking-[0.2em] text-zinc-500">Guardados</h3>
        {presets.length === 0 ? (
          <p className="text-[11px] text-zinc-600">Guarda a quienes hablan seguido para elegirlos con un clic.</p>
        ) : (
          <ul className="space-y-1">
            {presets.map((preset) => (
              <li key={preset.id} className="group relative">
                <button
                  type="button"
                  onClick={() => {
                    setName(preset.name);
                    setRole(preset.role ?? "");
                    setTitle(preset.messageTitle ?? "");
                  }}
                  className="block w-full rounded-lg border border-white/10 px-2.5 py-1.5 pr-7 text-left hover:border-orl-gold/40"
                >
                  <span className="block truncate text-zinc-200">{preset.label}</span>
                  <span className="block truncate text-[10px] text-zinc-500">{presetSubtitle(preset)}</span>
                </button>
                <button
                  type="button"
                  aria-label={`Quitar ${preset.label}`}
                  onClick={() => void alertsApi.deleteLowerThird(preset.id).then(reload)}
                  className="absolute right-2 top-1/2 -translate-y-1/2 text-[10px] text-zinc-500 opacity-0 hover:text-red-400 focus:opacity-100 group-hover:opacity-100"
                >
                  ✕
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <div className="space-y-2">
        <input className={inputClass} placeholder="Nombre (Pastor Juan Pérez)" aria-label="Nombre" value={name} onChange={(event) => setName(event.target.value)} />
        <input className={inputClass} placeholder="Cargo (Pastor principal)" aria-label="Cargo" value={role} onChange={(event) => setRole(event.target.value)} />
        <input className={inputClass} placeholder="Título del mensaje" aria-label="Título del mensaje" value={title} onChange={(event) => setTitle(event.target.value)} />
        <div className="grid grid-cols-2 gap-2">
          <PanelSelect label="Estilo" value={style} options={styles} onChange={setStyle} />
          <PanelSelect label="Duración" value={duration} options={durations} onChange={setDuration} />
        </div>
        <div className="flex gap-2">
          <button type="button" className={`${primaryButtonClass} flex-1`} disabled={!named} onClick={show}>
            Mostrar
          </button>
          <button type="button" className={`${secondaryButtonClass} flex-1`} disabled={!lowerThirdLive} onClick={() => liveStore.getState().setLowerThird(null)}>
            Ocultar
          </button>
        </div>
        <button type="button" className="text-[11px] text-orl-gold hover:underline disabled:opacity-30 disabled:no-underline" disabled={!named || queue.pending("person")} onClick={queue.press("person", savePerson)}>
          + Guardar a esta persona
        </button>
        {error && (
          <p role="alert" className="text-[11px] text-red-400">
            {error}
          </p>
        )}
      </div>
    </div>
  );
}
