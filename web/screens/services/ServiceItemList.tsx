// The open service's items as the services screen edits them: reorder by dragging, edit, remove.
import type { ResolvedItem } from "../../console/itemResolver";
import { liveStore } from "../../console/liveStore";
import type { ItemKind, ItemRecord } from "../../console/serviceItems";
import { serviceStore } from "../../console/serviceStore";
import { itemKindColors, itemNumbers, itemRowText } from "./itemRows";
import { useDragReorder } from "./useDragReorder";

interface Props {
  items: ItemRecord[];
  onEdit(uid: string): void;
}

const contentKinds: ItemKind[] = ["header", "text", "countdown", "announcement"];

export function editButtonText(kind: ItemKind): { label: string; hint: string } {
  return contentKinds.includes(kind)
    ? { label: "Editar", hint: "Editar contenido, tema y nota" }
    : { label: "Tema y nota", hint: "Elegir tema o agregar una nota para el operador" };
}

function subtitleOf(item: ItemRecord, resolved: ResolvedItem | undefined): string {
  const base = item.payload.kind === "header" ? "Sección" : itemRowText(item, resolved).subtitle;
  const note = item.overrides?.operatorNotes;
  return note ? `${base} · Nota: ${note}` : base;
}

export function ServiceItemList({ items, onEdit }: Props) {
  const resolvedItems = liveStore((state) => state.items);
  const { dragging, over, itemProps } = useDragReorder((from, to) => serviceStore.getState().moveItem(from, to));
  if (items.length === 0) {
    return (
      <p className="rounded-lg border border-dashed border-white/10 p-6 text-center text-xs text-zinc-500">
        El servicio está vacío. Agrega elementos con los botones de arriba.
      </p>
    );
  }
  const byId = new Map(resolvedItems.map((item) => [item.id, item]));
  const numbers = itemNumbers(items);
  return (
    <ol aria-label="Orden del servicio" className="space-y-1">
      {items.map((item, index) => {
        const resolved = byId.get(item.uid);
        const { title } = itemRowText(item, resolved);
        const header = item.payload.kind === "header";
        const edit = editButtonText(item.payload.kind);
        const ring = over === index && dragging !== index ? "ring-1 ring-orl-gold" : "";
        const fade = dragging === index ? "opacity-40" : "";
        return (
          <li key={item.uid} {...itemProps(index)} className={`flex items-center gap-3 rounded-lg border border-white/5 bg-white/[0.02] px-3 py-2 ${ring} ${fade}`}>
            <span aria-hidden="true" title="Arrastra para mover" className="cursor-grab select-none text-xs text-zinc-600">
              ⋮⋮
            </span>
            <span className="w-5 shrink-0 text-right font-mono text-[11px] text-zinc-500">{numbers[index]}</span>
            <span className={`h-8 w-1 shrink-0 rounded-full ${itemKindColors[item.payload.kind]}`} />
            <div className="min-w-0 flex-1">
              <p className={`truncate ${header ? "text-[11px] font-bold uppercase tracking-[0.16em] text-orl-gold" : "text-sm font-medium text-zinc-100"}`}>{title}</p>
              <p className="truncate text-[11px] text-zinc-500">{subtitleOf(item, resolved)}</p>
              {resolved?.warning && <p className="truncate text-[11px] text-amber-400">⚠ {resolved.warning}</p>}
            </div>
            <button type="button" title={edit.hint} className="shrink-0 rounded-md px-2 py-1 text-[11px] text-zinc-400 hover:bg-white/10 hover:text-zinc-100" onClick={() => onEdit(item.uid)}>
              {edit.label}
            </button>
            <button
              type="button"
              aria-label={`Quitar ${title}`}
              className="shrink-0 rounded-md px-1.5 py-1 text-xs text-zinc-500 hover:bg-red-500/10 hover:text-red-400"
              onClick={() => serviceStore.getState().removeItem(item.uid)}
            >
              ✕
            </button>
          </li>
        );
      })}
    </ol>
  );
}
