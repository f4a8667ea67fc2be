// Editing one service item: the content of headers, text items, countdowns and announcements,
// and the theme and operator note of every item. Nothing is stored before "Guardar".
import { useEffect, useState, type ReactNode } from "react";
import { mediaRowsStore } from "../../console/mediaApi";
import { ModalFrame } from "../../console/ModalFrame";
import type { AnnouncementLayout, CountdownTarget, ItemOverrides, ItemPayload, ItemRecord } from "../../console/serviceItems";
import type { ItemChange } from "../../console/serviceStore";
import { inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { pickableThemes, themeStore } from "../../console/themeStore";
import { MediaPicker } from "../media/MediaPicker";
import { itemKindLabels } from "./itemRows";
import { slidesToText, textToSlides } from "./textSlides";

interface Props {
  record: ItemRecord;
  onSave(change: ItemChange): void;
  onClose(): void;
}

interface Fields {
  title: string;
  text: string;
  layout: AnnouncementLayout;
  image: number | null;
  message: string;
  mode: CountdownTarget["mode"];
  time: string;
  minutes: string;
  note: string;
  theme: string;
}

const layoutOptions: [AnnouncementLayout, string][] = [
  ["text_only", "Solo texto"],
  ["image_background", "Imagen de fondo con el texto encima"],
  ["image_left", "Imagen a la izquierda"],
  ["image_right", "Imagen a la derecha"],
];

function startFields({ payload, overrides }: ItemRecord): Fields {
  const p = payload;
  return {
    title: "title" in p ? p.title : "",
    text: p.kind === "text" ? slidesToText(p.slides) : p.kind === "announcement" ? p.body : "",
    layout: p.kind === "announcement" ? p.layout : "text_only",
    image: p.kind === "announcement" ? (p.mediaId ?? null) : null,
    message: p.kind === "countdown" ? p.message : "",
    mode: p.kind === "countdown" ? p.target.mode : "duration",
    time: p.kind === "countdown" && p.target.mode === "at" ? p.target.time : "10:00",
    minutes: String(p.kind === "countdown" && p.target.mode === "duration" ? p.target.minutes : 5),
    note: overrides.operatorNotes ?? "",
    theme: overrides.theme ?? "",
  };
}

const TIME_SHAPE = /^\d{2}:\d{2}$/;

// The back end stores whole minutes and clock times up to 23:59; a value it would refuse is
// refused here with its own words, so autosave never keeps failing on it.
export function countdownProblem(fields: Pick<Fields, "mode" | "time" | "minutes">): string | null {
  if (fields.mode === "at") {
    if (!TIME_SHAPE.test(fields.time)) return null;
    const [hours, minutes] = fields.time.split(":").map(Number);
    return hours > 23 || minutes > 59 ? `Hora de cuenta regresiva no válida: «${fields.time}» (usa HH:MM)` : null;
  }
  const minutes = Number(fields.minutes);
  return fields.minutes.trim() !== "" && minutes >= 1 && minutes <= 1440 && !Number.isInteger(minutes)
    ? "La cuenta regresiva debe durar entre 1 y 1440 minutos"
    : null;
}

function isValid(kind: ItemPayload["kind"], f: Fields): boolean {
  const title = f.title.trim();
  switch (kind) {
    case "header":
      return title !== "";
    case "text":
      return title !== "" && textToSlides(f.text).length > 0;
    case "announcement":
      return (title !== "" || f.text.trim() !== "") && (f.layout === "text_only" || f.image !== null);
    case "countdown": {
      if (title === "" || countdownProblem(f)) return false;
      if (f.mode === "at") return TIME_SHAPE.test(f.time);
      const minutes = Number(f.minutes);
      return f.minutes.trim() !== "" && minutes >= 1 && minutes <= 1440;
    }
    default:
      return true;
  }
}

function buildPayload(payload: ItemPayload, f: Fields): ItemPayload {
  const title = f.title.trim();
  switch (payload.kind) {
    case "header":
      return { kind: "header", title };
    case "text":
      return { kind: "text", title, slides: textToSlides(f.text) };
    case "announcement":
      return { kind: "announcement", title, body: f.text.trim(), mediaId: f.layout === "text_only" ? null : f.image, layout: f.layout };
    case "countdown":
      return {
        kind: "countdown",
        title,
        message: f.message.trim(),
        target: f.mode === "at" ? { mode: "at", time: f.time.trim() } : { mode: "duration", minutes: Number(f.minutes) },
      };
    default:
      return payload;
  }
}

function buildOverrides(overrides: ItemOverrides, f: Fields): ItemOverrides {
  const { operatorNotes: _note, theme: _theme, ...kept } = overrides;
  const next: ItemOverrides = { ...kept };
  if (f.note.trim() !== "") next.operatorNotes = f.note.trim();
  if (f.theme !== "") next.theme = f.theme;
  return next;
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="block space-y-1">
      <span className="text-[11px] font-semibold text-zinc-400">{label}</span>
      {children}
    </label>
  );
}

type Set = <K extends keyof Fields>(key: K, value: Fields[K]) => void;

function slideCount(text: string): string {
  const count = textToSlides(text).length;
  return `${count} ${count === 1 ? "diapositiva" : "diapositivas"}`;
}

function TextFields({ f, set }: { f: Fields; set: Set }) {
  return (
    <>
      <input className={inputClass} placeholder="Título" aria-label="Título" value={f.title} onChange={(e) => set("title", e.target.value)} autoFocus />
      <textarea
        className={`${inputClass} min-h-40 resize-y`}
        aria-label="Texto"
        placeholder={"Texto de la diapositiva.\n\nUna línea en blanco crea otra diapositiva."}
        value={f.text}
        onChange={(e) => set("text", e.target.value)}
      />
      <p className="text-[11px] text-zinc-500">{slideCount(f.text)}</p>
    </>
  );
}

function imageName(id: number | null, rows: { id: number; name: string }[]): string {
  if (id === null) return "Sin elegir";
  return rows.find((row) => row.id === id)?.name ?? "(no disponible)";
}

function AnnouncementFields({ f, set }: { f: Fields; set: Set }) {
  const rows = mediaRowsStore((state) => state.rows);
  const [picking, setPicking] = useState(false);
  // The image's name comes from the rows store, which screens refresh when they open.
  useEffect(() => {
    mediaRowsStore.getState().refresh().catch(() => {});
  }, []);
  return (
    <>
      <input className={inputClass} placeholder="Título del anuncio" aria-label="Título" value={f.title} onChange={(e) => set("title", e.target.value)} autoFocus />
      <textarea
        className={`${inputClass} min-h-28 resize-y`}
        aria-label="Texto"
        placeholder="Texto del anuncio (fecha, lugar, detalles…)"
        value={f.text}
        onChange={(e) => set("text", e.target.value)}
      />
      <Field label="Composición">
        <select className={inputClass} value={f.layout} onChange={(e) => set("layout", e.target.value as AnnouncementLayout)}>
          {layoutOptions.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </Field>
      {f.layout !== "text_only" && (
        <div className="flex items-center gap-3 text-xs">
          <span className="font-semibold text-zinc-400">Imagen</span>
          <span className="min-w-0 flex-1 truncate text-zinc-200">{imageName(f.image, rows)}</span>
          <button type="button" className={secondaryButtonClass} onClick={() => setPicking(true)}>
            {f.image === null ? "Elegir…" : "Cambiar…"}
          </button>
        </div>
      )}
      {picking && <MediaPicker kind="image" title="Elegir imagen del anuncio" onPick={(row) => set("image", row.id)} onClose={() => setPicking(false)} />}
    </>
  );
}

function CountdownFields({ f, set }: { f: Fields; set: Set }) {
  const problem = countdownProblem(f);
  return (
    <>
      <input className={inputClass} placeholder="Título" aria-label="Título" value={f.title} onChange={(e) => set("title", e.target.value)} autoFocus />
      <input className={inputClass} placeholder="Mensaje (Comenzamos en…)" aria-label="Mensaje" value={f.message} onChange={(e) => set("message", e.target.value)} />
      <div className="space-y-2 text-xs text-zinc-300">
        <label className="flex items-center gap-2">
          <input type="radio" name="countdown-mode" checked={f.mode === "duration"} onChange={() => set("mode", "duration")} />
          Duración
          <input
            type="number"
            min={1}
            max={1440}
            aria-label="Minutos"
            className={`${inputClass} w-24`}
            disabled={f.mode !== "duration"}
            value={f.minutes}
            onChange={(e) => set("minutes", e.target.value)}
          />
          min (empieza al enviarla a Live)
        </label>
        <label className="flex items-center gap-2">
          <input type="radio" name="countdown-mode" checked={f.mode === "at"} onChange={() => set("mode", "at")} />
          Hasta las
          <input type="time" aria-label="Hora" className={`${inputClass} w-32`} disabled={f.mode !== "at"} value={f.time} onChange={(e) => set("time", e.target.value)} />
        </label>
      </div>
      {problem && (
        <p role="alert" className="text-xs text-red-400">
          {problem}
        </p>
      )}
    </>
  );
}

function ThemeSelect({ value, onChange }: { value: string; onChange(value: string): void }) {
  const rows = themeStore((state) => state.rows);
  return (
    <Field label="Tema de este elemento">
      <select className={inputClass} value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">El del servicio</option>
        {pickableThemes(rows, value).map((row) => (
          <option key={row.uuid} value={row.uuid}>
            {row.name}
          </option>
        ))}
      </select>
    </Field>
  );
}

export function ItemEditorDialog({ record, onSave, onClose }: Props) {
  const [fields, setFields] = useState(() => startFields(record));
  const set: Set = (key, value) => setFields((current) => ({ ...current, [key]: value }));
  const kind = record.payload.kind;
  const save = () => {
    onSave({ payload: buildPayload(record.payload, fields), overrides: buildOverrides(record.overrides ?? {}, fields) });
    onClose();
  };
  return (
    <ModalFrame title={`Editar · ${itemKindLabels[kind]}`} onClose={onClose}>
      <div className="space-y-3">
        {kind === "header" && (
          <input
            className={inputClass}
            placeholder="Nombre de la sección (Alabanza, Predicación…)"
            aria-label="Nombre de la sección"
            value={fields.title}
            onChange={(e) => set("title", e.target.value)}
            autoFocus
          />
        )}
        {kind === "text" && <TextFields f={fields} set={set} />}
        {kind === "announcement" && <AnnouncementFields f={fields} set={set} />}
        {kind === "countdown" && <CountdownFields f={fields} set={set} />}
        {kind !== "header" && <ThemeSelect value={fields.theme} onChange={(value) => set("theme", value)} />}
        <Field label="Nota para el operador">
          <textarea
            className={`${inputClass} min-h-16 resize-y`}
            placeholder="Solo la ve quien opera (ej. «Pedir que se pongan de pie»)"
            value={fields.note}
            onChange={(e) => set("note", e.target.value)}
          />
        </Field>
        <div className="flex justify-end gap-2 pt-2">
          <button type="button" className={secondaryButtonClass} onClick={onClose}>
            Cancelar
          </button>
          <button type="button" className={primaryButtonClass} disabled={!isValid(kind, fields)} onClick={save}>
            Guardar
          </button>
        </div>
      </div>
    </ModalFrame>
  );
}
