import type { ItemPayload } from "../../console/serviceItems";

// The editor's one-click additions, in button order; `edit` opens the item editor on the new item.
export const quickAddItems: { label: string; payload: ItemPayload; edit: boolean }[] = [
  { label: "+ Sección", payload: { kind: "header", title: "Nueva sección" }, edit: true },
  { label: "+ Anuncio", payload: { kind: "announcement", title: "Nuevo anuncio", body: "", mediaId: null, layout: "text_only" }, edit: true },
  { label: "+ Texto", payload: { kind: "text", title: "Texto", slides: [{ lines: ["Escribe aquí"] }] }, edit: true },
  { label: "+ Cuenta regresiva", payload: { kind: "countdown", title: "Cuenta regresiva", message: "Comenzamos en", target: { mode: "duration", minutes: 5 } }, edit: true },
  { label: "+ Logo", payload: { kind: "logo" }, edit: false },
  { label: "+ En blanco", payload: { kind: "blank" }, edit: false },
];
