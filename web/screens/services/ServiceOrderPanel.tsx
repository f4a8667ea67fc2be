import type { ResolvedItem } from "../../console/itemResolver";
import { liveStore } from "../../console/liveStore";
import { navStore } from "../../console/navStore";
import type { ItemRecord } from "../../console/serviceItems";
import { serviceStore } from "../../console/serviceStore";
import { secondaryButtonClass } from "../../console/styles";
import { itemKindColors, itemNumbers, itemRowText } from "./itemRows";
import { LastServiceOffer } from "./LastServiceOffer";
import { SaveStatusBadge } from "./SaveStatusBadge";
import { useDragReorder, type DragRowProps } from "./useDragReorder";

interface RowProps {
  item: ItemRecord;
  number: number | null;
  resolved: ResolvedItem | undefined;
  selected: boolean;
  onAir: boolean;
  drag: DragRowProps;
  dragged: boolean;
  target: boolean;
}

function RemoveButton({ title, uid }: { title: string; uid: string }) {
  return (
    <button
      type="button"
      aria-label={`Quitar ${title}`}
      className="invisible shrink-0 rounded px-1 text-[11px] text-zinc-500 hover:text-red-400 group-hover:visible"
      onClick={() => serviceStore.getState().removeItem(uid)}
    >
      ✕
    </button>
  );
}

function HeaderRow({ title, uid }: { title: string; uid: string }) {
  return (
    <div className="flex items-center gap-2 px-1 pt-2">
      <span className="text-[10px] font-bold uppercase tracking-[0.16em] text-orl-gold">{title}</span>
      <span className="h-px flex-1 bg-orl-gold/20" />
      <RemoveButton title={title} uid={uid} />
    </div>
  );
}

function ItemRow({ item, number, resolved, selected, onAir, drag, dragged, target }: RowProps) {
  const { title, subtitle } = itemRowText(item, resolved);
  const ring = target ? "ring-1 ring-orl-gold" : "";
  const fade = dragged ? "opacity-40" : "";
  if (item.payload.kind === "header") {
    return (
      <li {...drag} className={`group rounded ${ring} ${fade}`}>
        <HeaderRow title={title} uid={item.uid} />
      </li>
    );
  }
  return (
    <li {...drag} className={`group flex items-center gap-1 rounded-lg ${ring} ${fade}`}>
      <button
        type="button"
        disabled={!resolved}
        aria-current={selected ? "true" : undefined}
        onClick={() => liveStore.getState().selectItem(item.uid)}
        className={`flex min-w-0 flex-1 items-center gap-2 rounded-lg border px-2 py-1.5 text-left transition disabled:cursor-wait ${
          selected ? "border-orl-gold/60 bg-orl-gold/5" : "border-transparent hover:bg-white/5"
        }`}
      >
        <span className="w-5 shrink-0 text-right font-mono text-[10px] text-zinc-500">{number}</span>
        <span className={`h-7 w-1 shrink-0 rounded-full ${itemKindColors[item.payload.kind]}`} />
        <span className="min-w-0 flex-1">
          <span className={`block truncate text-xs font-medium ${selected ? "text-orl-gold" : "text-zinc-200"}`}>{title}</span>
          <span className="block truncate text-[10px] text-zinc-500">{subtitle}</span>
        </span>
        {resolved?.warning && (
          <span title={resolved.warning} aria-label={resolved.warning} className="text-xs text-amber-400">
            ⚠
          </span>
        )}
        {resolved?.notes && (
          <span title={resolved.notes} aria-label="Tiene nota" className="rounded bg-white/5 px-1 text-[9px] text-zinc-400">
            nota
          </span>
        )}
        {onAir && <span title="En vivo" className="h-2 w-2 shrink-0 animate-tally rounded-full bg-tally-live group-hover:hidden" />}
      </button>
      <RemoveButton title={title} uid={item.uid} />
    </li>
  );
}

function EmptyList({ text }: { text: string }) {
  return (
    <div className="rounded-lg border border-dashed border-white/10 p-4 text-center text-xs text-zinc-500">
      <p>{text}</p>
      <button type="button" className={`${secondaryButtonClass} mt-3`} onClick={() => navStore.getState().setView("services")}>
        Ir a Servicios
      </button>
    </div>
  );
}

export function ServiceOrderPanel() {
  const items = serviceStore((state) => state.draft?.items ?? null);
  const resolvedItems = liveStore((state) => state.items);
  const selectedItemId = liveStore((state) => state.selectedItemId);
  const liveItemId = liveStore((state) => state.live?.itemId ?? null);
  const { dragging, over, itemProps } = useDragReorder((from, to) => serviceStore.getState().moveItem(from, to));
  const byId = new Map(resolvedItems.map((item) => [item.id, item]));
  const numbers = items ? itemNumbers(items) : [];
  return (
    <section aria-label="Orden del servicio" className="flex min-h-0 flex-1 flex-col gap-2">
      <div>
        <h2 className="text-[10px] font-bold uppercase tracking-[0.18em] text-zinc-500">Orden del servicio</h2>
        <SaveStatusBadge />
      </div>
      <LastServiceOffer />
      {items === null && <EmptyList text="Abre un servicio o agrega algo desde la biblioteca para empezar uno." />}
      {items?.length === 0 && <EmptyList text="El servicio está vacío. Agrega canciones, pasajes o medios desde la biblioteca." />}
      {items && items.length > 0 && (
        <ol className="min-h-0 flex-1 space-y-0.5 overflow-y-auto pr-1">
          {items.map((item, index) => (
            <ItemRow
              key={item.uid}
              item={item}
              number={numbers[index]}
              resolved={byId.get(item.uid)}
              selected={selectedItemId === item.uid}
              onAir={liveItemId === item.uid}
              drag={itemProps(index)}
              dragged={dragging === index}
              target={over === index && dragging !== index}
            />
          ))}
        </ol>
      )}
    </section>
  );
}
