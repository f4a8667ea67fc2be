import type { BibleDetection, BibleMeta } from "../../console/bibleImportApi";
import { inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { bibleFormatLabels, bibleLanguageChoices, formatCount, shownCode } from "./bibleImportText";

export interface ReviewPhase {
  step: "review";
  path: string;
  preview: BibleDetection;
  meta: BibleMeta;
}

interface Props {
  phase: ReviewPhase;
  installed: string[];
  onChange: (meta: BibleMeta) => void;
  onImport: () => void;
  onCancel: () => void;
}

const labelClass = "mb-1 block text-[11px] font-semibold uppercase tracking-wide text-zinc-500";

export function BibleImportReview({ phase, installed, onChange, onImport, onCancel }: Props) {
  const { preview, meta } = phase;
  const code = shownCode(meta.code);
  const replaces = code !== "" && installed.includes(code);
  const canImport = code !== "" && meta.name.trim() !== "";
  return (
    <div className="flex flex-col gap-3">
      <p className="text-[13px] text-zinc-300">
        Formato detectado: <strong>{bibleFormatLabels[preview.format]}</strong> · {formatCount(preview.verses)} versículos ·{" "}
        {formatCount(preview.books)} libros
      </p>
      <div className="grid grid-cols-[8rem_1fr_10rem] gap-3">
        <label>
          <span className={labelClass}>Código</span>
          <input
            className={inputClass}
            placeholder="Código"
            maxLength={12}
            value={meta.code}
            onChange={(e) => onChange({ ...meta, code: e.target.value })}
          />
        </label>
        <label>
          <span className={labelClass}>Nombre</span>
          <input className={inputClass} placeholder="Nombre" value={meta.name} onChange={(e) => onChange({ ...meta, name: e.target.value })} />
        </label>
        <label>
          <span className={labelClass}>Idioma</span>
          <select className={inputClass} value={meta.language} onChange={(e) => onChange({ ...meta, language: e.target.value })}>
            {bibleLanguageChoices.map((choice) => (
              <option key={choice.code} value={choice.code}>
                {choice.label}
              </option>
            ))}
          </select>
        </label>
      </div>
      <label>
        <span className={labelClass}>Copyright</span>
        <textarea
          className={`${inputClass} min-h-[4rem] resize-y`}
          placeholder="Copyright / licencia (se muestra en la pantalla Biblias)"
          value={meta.copyright ?? ""}
          onChange={(e) => onChange({ ...meta, copyright: e.target.value === "" ? null : e.target.value })}
        />
      </label>
      {replaces && (
        <p className="text-[12px] text-amber-300">
          Ya existe una traducción con el código {code}: se reemplazará.
        </p>
      )}
      <div className="flex gap-2">
        <button type="button" className={primaryButtonClass} disabled={!canImport} onClick={onImport}>
          Importar
        </button>
        <button type="button" className={secondaryButtonClass} onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </div>
  );
}
