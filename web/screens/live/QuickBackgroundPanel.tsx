// Quick backgrounds: colour and gradient presets and the newest library media, each replacing
// the theme's background of the live and preview pictures until "Del tema".
import { useEffect } from "react";
import { fileUrl, mediaRowsStore, thumbnailUrl, type MediaRow } from "../../console/mediaApi";
import { liveStore } from "../../console/liveStore";
import type { FrameBackground } from "../../renderer/frame";
import { quickBackgrounds, sameBackground, swatchStyle } from "./quickBackgrounds";

const chosenClass = (on: boolean) => (on ? "border-orl-gold" : "border-white/10 hover:border-orl-gold/40");

function mediaBackground(row: MediaRow): FrameBackground {
  return { kind: row.kind, src: fileUrl(row), fit: "cover" };
}

export function QuickBackgroundPanel() {
  const current = liveStore((state) => state.layers.background);
  const rows = mediaRowsStore((state) => state.rows);
  useEffect(() => {
    mediaRowsStore.getState().refresh().catch(() => {});
  }, []);
  const set = (background: FrameBackground | null) => liveStore.getState().setBackground(background);
  return (
    <section aria-labelledby="quick-background" className="flex flex-col gap-2">
      <div className="flex items-center justify-between">
        <h3 id="quick-background" className="text-[10px] font-bold uppercase tracking-[0.16em] text-zinc-500">
          Fondo rápido
        </h3>
        <button
          type="button"
          disabled={current === null}
          onClick={() => set(null)}
          className="rounded border border-white/10 px-1.5 py-px text-[10px] text-zinc-400 hover:text-orl-gold disabled:opacity-30"
        >
          Del tema
        </button>
      </div>
      <div role="group" aria-label="Colores y degradados" className="grid grid-cols-6 gap-1.5">
        {quickBackgrounds.map(({ label, background }) => {
          const on = sameBackground(current, background);
          return (
            <button
              key={label}
              type="button"
              title={label}
              aria-label={label}
              aria-pressed={on}
              onClick={() => set(background)}
              style={{ background: swatchStyle(background) }}
              className={`aspect-square rounded border-2 ${chosenClass(on)}`}
            />
          );
        })}
      </div>
      {rows.length > 0 && (
        <div role="group" aria-label="Imágenes y videos" className="grid grid-cols-4 gap-1.5">
          {rows.slice(0, 12).map((row) => {
            const background = mediaBackground(row);
            const on = sameBackground(current, background);
            return (
              <button
                key={row.id}
                type="button"
                title={row.name}
                aria-label={row.name}
                aria-pressed={on}
                onClick={() => set(background)}
                className={`grid aspect-video place-items-center overflow-hidden rounded border-2 bg-black text-xs text-zinc-300 ${chosenClass(on)}`}
              >
                {row.kind === "image" ? <img src={thumbnailUrl(row)} alt="" className="h-full w-full object-cover" /> : "▶"}
              </button>
            );
          })}
        </div>
      )}
    </section>
  );
}
