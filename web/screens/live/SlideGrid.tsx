// The selected item's slides; the one in preview is framed green.
import { liveStore } from "../../console/liveStore";

const slideTone: Record<string, string> = {
  verse: "border-l-sky-400",
  pre_chorus: "border-l-teal-400",
  chorus: "border-l-orl-gold",
  bridge: "border-l-violet-400",
  scripture: "border-l-amber-300",
  announcement: "border-l-emerald-400",
  countdown: "border-l-teal-400",
};

export function SlideGrid() {
  const item = liveStore((state) => state.items.find((candidate) => candidate.id === state.selectedItemId));
  const preview = liveStore((state) => state.preview);
  if (!item) return null;
  return (
    <section aria-label="Diapositivas" className="flex min-h-0 flex-col gap-3 p-4">
      <header>
        <h2 className="text-base font-semibold text-zinc-100">{item.title}</h2>
        {item.subtitle && <p className="text-xs text-zinc-500">{item.subtitle}</p>}
        {item.notes && (
          <p className="mt-1 text-xs text-orl-gold">
            <strong>Nota:</strong> {item.notes}
          </p>
        )}
      </header>
      {item.slides.length === 0 ? (
        <p className="rounded-lg border border-dashed border-white/10 p-4 text-sm text-zinc-500">{item.warning ?? "Este elemento no tiene diapositivas."}</p>
      ) : (
        <ol className="grid grid-cols-[repeat(auto-fill,minmax(11rem,1fr))] gap-2 overflow-y-auto">
          {item.slides.map((slide, index) => {
            const cued = preview?.itemId === item.id && preview.index === index;
            return (
              <li key={slide.id}>
                <div
                  className={`h-24 w-full overflow-hidden rounded-lg border border-l-4 bg-white/[0.03] p-2 text-left ${slideTone[slide.kind] ?? "border-l-zinc-500"} ${
                    cued ? "border-tally-preview" : "border-white/10"
                  }`}
                >
                  <span className="block text-[10px] font-bold uppercase tracking-wide text-zinc-500">{slide.label}</span>
                  <span className="mt-1 line-clamp-3 block text-xs text-zinc-200">{slide.lines.join(" / ")}</span>
                </div>
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}
