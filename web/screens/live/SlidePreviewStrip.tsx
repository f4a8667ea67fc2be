// A small preview of one slide with numbered buttons for every slide; the song editor and the
// passage panel show their slides with it. It draws with the default theme only.
import { useMemo } from "react";
import type { Slide } from "../../console/itemResolver";
import { liveStore } from "../../console/liveStore";
import { baseFrame, defaultTheme, type Frame } from "../../renderer/frame";
import { FrameCanvas } from "../../renderer/FrameCanvas";

interface Props {
  slides: Slide[];
  index: number;
  onIndex(index: number): void;
}

export function SlidePreviewStrip({ slides, index, onIndex }: Props) {
  const theme = liveStore((state) => state.themes[state.defaultThemeId] ?? defaultTheme);
  const branding = liveStore((state) => state.branding);
  const shown = slides.length > 0 ? slides[Math.min(index, slides.length - 1)] : null;
  const frame = useMemo<Frame>(() => {
    const frame = baseFrame(theme, branding);
    if (!shown) return frame;
    frame.text = { slideId: shown.id, lines: shown.lines };
    if (shown.reference) frame.text.reference = shown.reference;
    frame.announcement = shown.announcement ?? null;
    return frame;
  }, [theme, branding, shown]);
  return (
    <div className="flex flex-col gap-2">
      <div className="overflow-hidden rounded-lg border border-tally-preview/40">
        <FrameCanvas frame={frame} transitionMs={0} label="Vista previa">
          {shown?.lines.map((line, n) => <p key={n}>{line}</p>)}
        </FrameCanvas>
      </div>
      {!shown ? (
        <p className="text-xs text-zinc-500">Escribe la letra para ver las diapositivas.</p>
      ) : (
        <>
          <div className="flex flex-wrap gap-1">
            {slides.map((slide, i) => (
              <button
                key={slide.id}
                type="button"
                title={slide.label}
                aria-pressed={i === index}
                onClick={() => onIndex(i)}
                className={`h-6 min-w-6 rounded px-1.5 font-mono text-[10px] ${
                  i === index ? "bg-orl-gold text-orl-ink" : "border border-white/10 text-zinc-400 hover:border-orl-gold/50"
                }`}
              >
                {i + 1}
              </button>
            ))}
          </div>
          <p className="text-[11px] text-zinc-500">
            {slides.length} diapositivas · mostrando «{shown.label}»
          </p>
        </>
      )}
    </div>
  );
}
