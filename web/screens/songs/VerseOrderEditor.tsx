// The projection order as chips: remove, drag to move, add a section at the end.
import { useState } from "react";
import type { LyricBlock } from "../../console/songApi";
import { blockCode, blockLabel } from "../../console/songListStore";
import { movedEntry, naturalOrder, shownOrder, withoutEntry } from "./verseOrder";

interface Props {
  blocks: LyricBlock[];
  order: string[];
  onChange(order: string[]): void;
}

function labelOf(blocks: LyricBlock[], code: string): string {
  const block = blocks.find((candidate) => blockCode(candidate) === code);
  return block ? blockLabel(block.kind, block.number) : code;
}

export function VerseOrderEditor({ blocks, order, onChange }: Props) {
  const [dragged, setDragged] = useState<number | null>(null);
  const [over, setOver] = useState<number | null>(null);
  if (blocks.length === 0) {
    return <p className="text-xs text-zinc-500">El orden aparece cuando la letra tiene secciones.</p>;
  }
  const shown = shownOrder(blocks, order);
  const endDrag = () => {
    setDragged(null);
    setOver(null);
  };
  const drop = (index: number) => {
    if (dragged !== null && dragged !== index) onChange(movedEntry(shown, dragged, index));
    endDrag();
  };
  return (
    <div className="space-y-3">
      <div
        role="list"
        aria-label="Orden de proyección"
        className="flex min-h-11 flex-wrap gap-1.5 rounded-lg border border-white/10 bg-black/20 p-2"
      >
        {shown.length === 0 && <span className="text-xs text-zinc-500">Vacío: agrega secciones abajo.</span>}
        {shown.map((code, index) => (
          <span
            key={`${code}-${index}`}
            role="listitem"
            draggable
            title={`${labelOf(blocks, code)} · arrastra para mover`}
            onDragStart={(event) => {
              event.dataTransfer?.setData("text/plain", code);
              setDragged(index);
            }}
            onDragOver={(event) => {
              event.preventDefault();
              setOver(index === dragged ? null : index);
            }}
            onDrop={(event) => {
              event.preventDefault();
              drop(index);
            }}
            onDragEnd={endDrag}
            className={`flex cursor-grab items-center gap-1 rounded-md border px-2 py-0.5 ${
              over === index ? "border-orl-gold bg-orl-gold/15 text-orl-gold" : "border-white/15 bg-white/[0.04] text-zinc-200"
            }`}
          >
            <span className="font-mono text-xs">{code}</span>
            <button
              type="button"
              aria-label={`Quitar ${code} del orden`}
              className="text-zinc-500 hover:text-red-400"
              onClick={() => onChange(withoutEntry(shown, index))}
            >
              ×
            </button>
          </span>
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-1.5 text-xs">
        <span className="text-zinc-500">Agregar</span>
        {naturalOrder(blocks).map((code, index) => (
          <button
            key={`${code}-${index}`}
            type="button"
            title={labelOf(blocks, code)}
            className="rounded-md border border-white/10 px-2 py-0.5 font-mono text-zinc-300 hover:border-orl-gold/40 hover:text-orl-gold"
            onClick={() => onChange([...shown, code])}
          >
            + {code}
          </button>
        ))}
        {order.length > 0 && (
          <button type="button" className="ml-auto text-orl-gold underline-offset-2 hover:underline" onClick={() => onChange([])}>
            Restablecer orden natural
          </button>
        )}
      </div>
    </div>
  );
}
