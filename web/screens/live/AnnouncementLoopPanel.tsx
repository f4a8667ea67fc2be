// The announcement loop: seconds per slide (kept in local storage), start and stop, and how many
// slides the open service gives it.
import { useState } from "react";
import { loopSlides } from "../../console/livePositions";
import { liveStore } from "../../console/liveStore";

const STORAGE_KEY = "orlenta.loop.intervalSec";
const NO_LOOP_SLIDES = "El servicio no tiene anuncios ni imágenes. Agrégalos desde Servicios.";

export function storedLoopSeconds(): number {
  try {
    const value = Number(window.localStorage.getItem(STORAGE_KEY) ?? Number.NaN);
    return Number.isFinite(value) && value >= 3 && value <= 300 ? value : 8;
  } catch {
    return 8;
  }
}

// What the field's entry becomes: whole seconds, 8 for nothing usable, held between 3 and 300.
export function enteredLoopSeconds(text: string): number {
  const rounded = Math.round(Number(text));
  const seconds = Number.isNaN(rounded) || rounded === 0 ? 8 : rounded;
  return Math.min(300, Math.max(3, seconds));
}

function storeSeconds(seconds: number): void {
  try {
    window.localStorage.setItem(STORAGE_KEY, String(seconds));
  } catch {
    // The loop keeps the value for this session.
  }
}

export function AnnouncementLoopPanel() {
  const running = liveStore((state) => state.loop.running);
  const count = liveStore((state) => loopSlides(state.items).length);
  const [seconds, setSeconds] = useState(storedLoopSeconds);
  // What is being typed; it becomes the interval when committed (Enter or leaving the field).
  const [draft, setDraft] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const commit = (): number => {
    if (draft === null) return seconds;
    const next = enteredLoopSeconds(draft);
    setDraft(null);
    setSeconds(next);
    storeSeconds(next);
    liveStore.getState().setLoopInterval(next);
    return next;
  };
  const start = () => {
    setMessage(null);
    if (!liveStore.getState().startLoop(commit())) setMessage(NO_LOOP_SLIDES);
  };
  return (
    <section aria-label="Bucle de anuncios" className="flex flex-col gap-3 text-xs">
      <label className="flex items-center justify-between gap-2 text-zinc-300">
        Segundos por diapositiva
        <input
          type="number"
          min={3}
          max={300}
          value={draft ?? seconds}
          onChange={(event) => setDraft(event.target.value)}
          onBlur={commit}
          onKeyDown={(event) => {
            if (event.key === "Enter") commit();
          }}
          className="w-16 rounded-md border border-white/10 bg-white/[0.03] px-2 py-1 text-right text-zinc-100 outline-none focus:border-orl-gold/50"
        />
      </label>
      <p className="text-zinc-500">
        Recorre en orden los <strong className="text-zinc-300">anuncios y las imágenes</strong> del servicio abierto, con la transición del
        tema. Ideal para antes de empezar.
      </p>
      {running ? (
        <button type="button" onClick={() => liveStore.getState().stopLoop()} className="rounded-lg border border-tally-live/60 bg-tally-live/15 px-3 py-2 font-bold text-tally-live">
          ■ Detener bucle
        </button>
      ) : (
        <button type="button" onClick={start} className="rounded-lg bg-orl-gold px-3 py-2 font-bold text-orl-ink">
          ▶ Iniciar bucle
        </button>
      )}
      {message && (
        <p role="alert" className="text-amber-400">
          {message}
        </p>
      )}
      {running ? (
        <p role="status" className="text-tally-live">
          Bucle activo · {count} diapositivas cada {seconds} s. Elegir otra diapositiva o Esc lo detiene.
        </p>
      ) : (
        <p role="status" className="text-zinc-500">
          {count} {count === 1 ? "diapositiva disponible" : "diapositivas disponibles"}
        </p>
      )}
    </section>
  );
}
