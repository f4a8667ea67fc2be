// The output control buttons: clear one layer, the church logo and corner mark, black and clear
// all. The key caps show the default keys.
import { liveStore, type LiveLayer } from "../../console/liveStore";
import { KeyCap } from "./KeyCap";

const clearButtons: { label: string; keyText: string; layer: LiveLayer }[] = [
  { label: "Texto", keyText: "F1", layer: "text" },
  { label: "Medios", keyText: "F2", layer: "media" },
  { label: "Logo/marca", keyText: "F3", layer: "props" },
  { label: "Alertas", keyText: "F4", layer: "alerts" },
  { label: "Títulos", keyText: "F7", layer: "lowerThird" },
];

export function OutputButton({ label, keyText, action }: { label: string; keyText: string; action: () => void }) {
  return (
    <button
      type="button"
      onClick={action}
      className="flex items-center justify-between gap-2 rounded-lg border border-white/10 bg-white/[0.02] px-2.5 py-1.5 text-left transition hover:border-orl-gold/40"
    >
      <span className="flex flex-col">
        <span className="text-[9px] uppercase tracking-wide text-zinc-500">Limpiar</span>
        <span className="text-xs font-medium text-zinc-200">{label}</span>
      </span>
      <KeyCap>{keyText}</KeyCap>
    </button>
  );
}

interface ToggleRowProps {
  label: string;
  on: boolean;
  keyText: string;
  action: () => void;
  pressed?: boolean;
}

function ToggleRow({ label, on, keyText, action, pressed }: ToggleRowProps) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      onClick={action}
      className={`flex items-center justify-between rounded-lg border px-2.5 py-1.5 text-xs transition ${
        on ? "border-orl-gold/60 text-orl-gold" : "border-white/10 text-zinc-300 hover:border-orl-gold/40"
      }`}
    >
      <span>
        {label}
        {on && " · visible"}
      </span>
      <KeyCap>{keyText}</KeyCap>
    </button>
  );
}

export function OutputControlPanel() {
  const props = liveStore((state) => state.layers.props?.kind ?? null);
  const black = liveStore((state) => state.black);
  const live = liveStore.getState;
  return (
    <section aria-labelledby="output-control" className="flex flex-col gap-2">
      <h3 id="output-control" className="text-[10px] font-bold uppercase tracking-[0.16em] text-zinc-500">
        Control de salida
      </h3>
      <div className="grid grid-cols-2 gap-1.5">
        {clearButtons.map(({ label, keyText, layer }) => (
          <OutputButton key={layer} label={label} keyText={keyText} action={() => live().clearLayer(layer)} />
        ))}
      </div>
      <ToggleRow label="Logo de la iglesia" on={props === "logo"} keyText="F5" action={() => live().toggleLogo()} />
      <ToggleRow
        label="Marca en esquina"
        on={props === "watermark"}
        pressed={props === "watermark"}
        keyText="F6"
        action={() => live().toggleWatermark()}
      />
      <button
        type="button"
        aria-pressed={black}
        onClick={() => live().toggleBlack()}
        className={`flex items-center justify-between rounded-lg border-2 px-3 py-3 text-sm font-bold tracking-[0.08em] transition ${
          black ? "border-tally-live bg-tally-live text-[#fff] shadow-[0_0_24px_#ef444480]" : "border-tally-live/70 bg-tally-live/10 uppercase text-tally-live"
        }`}
      >
        <span>{black ? "Negro activo" : "Black"}</span>
        <KeyCap tone={black ? "inverse" : "default"}>B</KeyCap>
      </button>
      <button
        type="button"
        onClick={() => live().clearAll()}
        className="flex items-center justify-between rounded-lg border border-white/10 px-2.5 py-1.5 text-xs text-zinc-300 transition hover:border-orl-gold/40"
      >
        <span>Limpiar todo</span>
        <KeyCap>Esc</KeyCap>
      </button>
    </section>
  );
}
