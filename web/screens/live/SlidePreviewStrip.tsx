// A small preview of a list of slides with one numbered button per slide. The slide is drawn as
// plain text on the dark stage until the canvas renderer takes over the drawing.
import type { Slide } from "../../console/itemResolver";

interface Props {
  slides: Slide[];
  index: number;
  onIndex(index: number): void;
}

// The stage keeps projector colours in both console palettes.
const stage = { background: "#000", color: "#fff" };

export function SlidePreviewStrip({ slides, index, onIndex }: Props) {
  if (slides.length === 0) {
    return (
      <div className="grid aspect-video place-items-center rounded-lg border border-dashed border-white/10 p-4 text-center text-xs text-zinc-500">
        Escribe la letra para ver las diapositivas.
      </div>
    );
  }
  const at = Math.min(index, slides.length - 1);
  const slide = slides[at];
  return (
    <div className="space-y-2">
      <div
        role="img"
        aria-label="Vista previa"
        className="grid aspect-video place-items-center overflow-hidden rounded-lg border border-white/10 px-6 text-center"
        style={stage}
      >
        <div className="space-y-1 text-[15px] font-semibold leading-snug">
          {slide.lines.map((line, n) => (
            <p key={n}>{line}</p>
          ))}
        </div>
      </div>
      <div className="flex flex-wrap gap-1">
        {slides.map((candidate, n) => (
          <button
            key={candidate.id}
            type="button"
            title={candidate.label}
            aria-pressed={n === at}
            className={`min-w-7 rounded px-1.5 py-0.5 font-mono text-[11px] ${
              n === at ? "bg-orl-gold text-orl-ink" : "border border-white/10 text-zinc-400 hover:text-zinc-100"
            }`}
            onClick={() => onIndex(n)}
          >
            {n + 1}
          </button>
        ))}
      </div>
      <p className="text-[11px] text-zinc-500">
        {slides.length} diapositivas · mostrando «{slide.label}»
      </p>
    </div>
  );
}
