// How a service item reads in lists: its kind's label and colour bar, its title and subtitle.
import type { ResolvedItem } from "../../console/itemResolver";
import type { ItemKind, ItemRecord } from "../../console/serviceItems";

export const itemKindLabels: Record<ItemKind, string> = {
  song: "Canción",
  scripture: "Escritura",
  image: "Imagen",
  video: "Video",
  text: "Texto",
  countdown: "Cuenta regresiva",
  logo: "Logo",
  blank: "En blanco",
  header: "Sección",
  announcement: "Anuncio",
};

export const itemKindColors: Record<ItemKind, string> = {
  song: "bg-orl-gold",
  scripture: "bg-amber-300",
  image: "bg-sky-400",
  video: "bg-violet-400",
  text: "bg-zinc-400",
  countdown: "bg-teal-400",
  logo: "bg-pink-400",
  blank: "bg-zinc-600",
  header: "bg-transparent",
  announcement: "bg-emerald-400",
};

export function itemRowText(item: ItemRecord, resolved: ResolvedItem | undefined): { title: string; subtitle: string } {
  const label = itemKindLabels[item.payload.kind];
  if (!resolved) return { title: label, subtitle: "Cargando…" };
  const count = resolved.slides.length;
  const subtitle = resolved.subtitle || label;
  return { title: resolved.title, subtitle: count > 0 ? `${subtitle} · ${count} diap.` : subtitle };
}

// Numbers from 1 in service order; section headers get none and are not counted.
export function itemNumbers(items: ItemRecord[]): (number | null)[] {
  let next = 0;
  return items.map((item) => (item.payload.kind === "header" ? null : ++next));
}
