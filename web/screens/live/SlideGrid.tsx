// The slide cards of one item: a click cues a slide in preview, a double click puts it live.
import type { ResolvedItem, Slide } from "../../console/itemResolver";
import { liveStore } from "../../console/liveStore";

export const slideKindColors: Record<string, string> = {
  verse: "bg-sky-400",
  pre_chorus: "bg-teal-400",
  chorus: "bg-orl-gold",
  bridge: "bg-violet-400",
  tag: "bg-pink-400",
  intro: "bg-zinc-400",
  ending: "bg-zinc-500",
  other: "bg-zinc-600",
  scripture: "bg-amber-300",
  text: "bg-zinc-400",
  image: "bg-sky-400",
  video: "bg-violet-400",
  countdown: "bg-teal-400",
  logo: "bg-pink-400",
  blank: "bg-zinc-600",
  announcement: "bg-emerald-400",
};

function cardBorder(live: boolean, cued: boolean): string {
  if (live) return "border-tally-live";
  return cued ? "border-tally-preview" : "border-white/10 hover:border-orl-gold/50";
}

// The card's face stands for the projected picture, dark in either appearance of the console:
// fixed colours, which the light palette does not turn around.
const CARD_FACE = "bg-gradient-to-br from-[#18181b] to-[#000]";

// An image or video slide shows its medium's picture; a video without a thumbnail a play mark.
// A card never holds a player of its own: the monitors' player is the window's only one for a
// medium, and a second would decode the same film again while it is on air.
function CardPicture({ slide }: { slide: Slide }) {
  if (slide.thumbnail) return <img src={slide.thumbnail} alt="" loading="lazy" className="absolute inset-0 h-full w-full object-cover" />;
  if (slide.media?.kind === "video")
    return (
      <span aria-hidden="true" className="absolute inset-0 grid place-items-center text-2xl text-[#d4d4d8]">
        ▶
      </span>
    );
  return null;
}

function Placeholder() {
  return (
    <p className="m-4 rounded-lg border border-dashed border-white/10 p-6 text-center text-sm text-zinc-500">
      Selecciona un elemento del servicio o busca una canción (Ctrl K)
    </p>
  );
}

export function SlideGrid({ item }: { item: ResolvedItem | null }) {
  const preview = liveStore((state) => state.preview);
  const live = liveStore((state) => state.live);
  if (!item) return <Placeholder />;
  const at = (position: typeof preview, index: number) => position?.itemId === item.id && position.index === index;
  return (
    <section aria-label="Diapositivas" className="flex min-h-0 flex-col gap-3">
      <header className="flex items-end gap-3">
        <div className="min-w-0">
          <h2 className="truncate text-base font-semibold text-zinc-100">{item.title}</h2>
          {item.subtitle && <p className="truncate text-xs text-zinc-500">{item.subtitle}</p>}
        </div>
        <p className="ml-auto shrink-0 text-[10px] text-zinc-500">
          Clic: <span className="text-tally-preview">Preview</span> · Doble clic: <span className="text-tally-live">Live</span>
        </p>
      </header>
      {item.slides.length === 0 ? (
        <p className="rounded-lg border border-dashed border-amber-400/30 p-4 text-sm text-amber-400">{item.warning ?? "Este elemento no tiene diapositivas."}</p>
      ) : (
        <ol className="grid grid-cols-[repeat(auto-fill,minmax(200px,1fr))] gap-2 overflow-y-auto">
          {item.slides.map((slide, index) => {
            const isLive = at(live, index);
            const position = { itemId: item.id, index };
            return (
              <li key={slide.id}>
                <button
                  type="button"
                  aria-label={`${slide.label} (${index + 1})`}
                  data-state={isLive ? "live" : at(preview, index) ? "preview" : undefined}
                  onClick={() => liveStore.getState().cue(position)}
                  onDoubleClick={() => liveStore.getState().goLive(position)}
                  className={`block w-full overflow-hidden rounded-lg border-2 text-left transition ${cardBorder(isLive, at(preview, index))}`}
                >
                  <span className={`relative block aspect-video overflow-hidden p-2 ${CARD_FACE}`}>
                    <CardPicture slide={slide} />
                    <span className="relative line-clamp-4 text-[11px] font-bold leading-snug text-[#e4e4e7]">{slide.lines.join(" / ")}</span>
                    {isLive && (
                      <span className="absolute right-1.5 top-1.5 rounded bg-tally-live px-1.5 py-px text-[9px] font-bold uppercase text-[#fff]">Live</span>
                    )}
                  </span>
                  <span className="flex items-center gap-2 bg-white/[0.03] px-2 py-1">
                    <span className={`h-3 w-1 shrink-0 rounded-full ${slideKindColors[slide.kind] ?? "bg-zinc-600"}`} />
                    <span className="min-w-0 flex-1 truncate text-[11px] text-zinc-300">{slide.label}</span>
                    <span className="font-mono text-[10px] text-zinc-500">{index + 1}</span>
                  </span>
                </button>
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}
