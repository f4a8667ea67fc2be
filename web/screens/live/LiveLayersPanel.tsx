// Which members of the live frame are set, and the live theme's transition.
import { themeFor } from "../../console/liveFrames";
import { liveStore } from "../../console/liveStore";
import type { Frame } from "../../renderer/frame";
import { useLiveFrame } from "./liveHooks";

const rows: { label: string; member: keyof Frame }[] = [
  { label: "Alertas", member: "alerts" },
  { label: "Títulos", member: "lowerThird" },
  { label: "Logo / marca", member: "props" },
  { label: "Texto", member: "text" },
  { label: "Medios", member: "media" },
  { label: "Fondo", member: "background" },
];

export function LiveLayersPanel() {
  const { frame } = useLiveFrame();
  const transition = liveStore((state) => themeFor(state, state.live).transition);
  return (
    <section aria-labelledby="live-layers" className="flex flex-col gap-2">
      <h3 id="live-layers" className="text-[10px] font-bold uppercase tracking-[0.16em] text-zinc-500">
        Capas en vivo
      </h3>
      <ul className="flex flex-col gap-1">
        {rows.map(({ label, member }) => {
          const on = frame[member] !== null;
          return (
            <li key={member} data-on={String(on)} className={`flex items-center gap-2 text-xs ${on ? "text-zinc-100" : "text-zinc-600"}`}>
              <span className={`h-1.5 w-1.5 rounded-full ${on ? "bg-orl-gold shadow-[0_0_6px_#d4a76a]" : "bg-zinc-700"}`} />
              {label}
            </li>
          );
        })}
      </ul>
      <p className="flex justify-between gap-2 text-[11px] text-zinc-500">
        <span>Transición del tema</span>
        <span className="text-zinc-300">{transition.kind === "cut" ? "corte" : `fundido ${transition.ms} ms`}</span>
      </p>
    </section>
  );
}
