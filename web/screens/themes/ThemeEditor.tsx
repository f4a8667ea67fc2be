// One theme's controls beside a live-sized preview. Every change hands a whole new document up.
import { useMemo, useState } from "react";
import { liveStore } from "../../console/liveStore";
import { mediaRowsStore, type MediaRow } from "../../console/mediaApi";
import { SettingsSection } from "../../console/SettingsSection";
import { mediaById, resolveThemeBackground } from "../../console/themeResolution";
import { FrameCanvas } from "../../renderer/FrameCanvas";
import { baseFrame } from "../../renderer/frame";
import type { TextStyle, Theme, ThemeBackground } from "../../renderer/theme";
import { MediaPicker } from "../media/MediaPicker";
import { CheckboxField, ColorField, FormRow, RangeField, SelectField, type SelectOption } from "./FormFields";
import { sampleKeys, themeFontOptions, themeSampleTexts, type SampleKey } from "./themeOptions";

interface Props {
  theme: Theme;
  onChange(theme: Theme): void;
  readOnly: boolean;
}

const backgroundKinds: SelectOption<ThemeBackground["kind"]>[] = [
  { value: "color", label: "Color" },
  { value: "gradient", label: "Degradado" },
  { value: "image", label: "Imagen" },
  { value: "video", label: "Video en bucle" },
];

const fits: SelectOption<"cover" | "contain">[] = [
  { value: "cover", label: "Llenar (recorta)" },
  { value: "contain", label: "Ajustar (barras)" },
];

const referencePositions: SelectOption<Theme["reference"]["position"]>[] = [
  { value: "below", label: "Debajo del texto" },
  { value: "bottom", label: "Borde inferior" },
  { value: "top", label: "Borde superior" },
  { value: "hidden", label: "Oculta" },
];

const transitionKinds: SelectOption<Theme["transition"]["kind"]>[] = [
  { value: "fade", label: "Fundido" },
  { value: "cut", label: "Corte" },
];

const weights: SelectOption<number>[] = [400, 500, 600, 700, 800, 900].map((value) => ({ value, label: String(value) }));

const sizeModes: SelectOption<TextStyle["sizeMode"]>[] = [
  { value: "auto", label: "Automático (hasta el máximo)" },
  { value: "fixed", label: "Fijo" },
];

const aligns: SelectOption<TextStyle["align"]>[] = [
  { value: "left", label: "Izquierda" },
  { value: "center", label: "Centro" },
  { value: "right", label: "Derecha" },
];

const verticalAligns: SelectOption<TextStyle["verticalAlign"]>[] = [
  { value: "top", label: "Arriba" },
  { value: "middle", label: "Centro" },
  { value: "bottom", label: "Abajo" },
];

function fontOptions(current: string): SelectOption<string>[] {
  return themeFontOptions.some((option) => option.value === current) ? themeFontOptions : [...themeFontOptions, { value: current, label: "Personalizada" }];
}

function ThemePreview({ theme, sample }: { theme: Theme; sample: SampleKey }) {
  const media = mediaRowsStore((state) => state.rows);
  const branding = liveStore((state) => state.branding);
  const frame = useMemo(() => {
    const texts = themeSampleTexts[sample];
    const text = { slideId: `sample-${sample}`, lines: texts.lines, ...(texts.reference ? { reference: texts.reference } : {}) };
    return { ...baseFrame(resolveThemeBackground(theme, mediaById(media)), branding), text };
  }, [theme, media, branding, sample]);
  return <FrameCanvas frame={frame} transitionMs={0} label="Vista previa del tema" className="rounded-lg border border-white/10" />;
}

function SampleTabs({ sample, onPick }: { sample: SampleKey; onPick(key: SampleKey): void }) {
  return (
    <div role="tablist" aria-label="Texto de ejemplo" className="flex gap-1">
      {sampleKeys.map((key) => (
        <button
          key={key}
          type="button"
          role="tab"
          aria-selected={sample === key}
          onClick={() => onPick(key)}
          className={`rounded-md px-2.5 py-1 text-[11px] transition ${sample === key ? "bg-orl-gold/15 text-orl-gold" : "text-zinc-500 hover:text-zinc-300"}`}
        >
          {themeSampleTexts[key].label}
        </button>
      ))}
    </div>
  );
}

function mediumName(rows: MediaRow[], id: number): string {
  return rows.find((row) => row.id === id)?.name ?? "(medio no disponible)";
}

export function ThemeEditor({ theme, onChange, readOnly }: Props) {
  const [sample, setSample] = useState<SampleKey>("scripture");
  const [picking, setPicking] = useState<"image" | "video" | null>(null);
  const mediaRows = mediaRowsStore((state) => state.rows);
  const background = theme.background;
  const setText = (patch: Partial<TextStyle>) => onChange({ ...theme, text: { ...theme.text, ...patch } });
  const setBackground = (next: ThemeBackground) => onChange({ ...theme, background: next });
  const pickKind = (kind: ThemeBackground["kind"]) => {
    if (kind === background.kind) return;
    if (kind === "color") setBackground({ kind: "color", color: "#0B0B0B" });
    else if (kind === "gradient") setBackground({ kind: "gradient", from: "#0B0B0B", to: "#1a1510", angle: 120 });
    else setPicking(kind);
  };
  const off = readOnly;

  return (
    <div className="space-y-4">
      <div className="space-y-2">
        <ThemePreview theme={theme} sample={sample} />
        <SampleTabs sample={sample} onPick={setSample} />
      </div>
      <div className="grid gap-4 xl:grid-cols-2">
        <div className="space-y-4">
          <SettingsSection title="Fondo">
            <SelectField label="Tipo" value={background.kind} options={backgroundKinds} disabled={off} onChange={pickKind} />
            {background.kind === "color" && <ColorField label="Color" value={background.color} disabled={off} onChange={(color) => setBackground({ ...background, color })} />}
            {background.kind === "gradient" && (
              <>
                <ColorField label="Inicio" value={background.from} disabled={off} onChange={(from) => setBackground({ ...background, from })} />
                <ColorField label="Fin" value={background.to} disabled={off} onChange={(to) => setBackground({ ...background, to })} />
                <RangeField label="Ángulo" value={background.angle} min={0} max={360} step={5} unit="°" disabled={off} onChange={(angle) => setBackground({ ...background, angle })} />
              </>
            )}
            {(background.kind === "image" || background.kind === "video") && (
              <>
                <FormRow label={background.kind === "image" ? "Imagen" : "Video"}>
                  <span className="min-w-0 flex-1 truncate text-[12px] text-zinc-200">{mediumName(mediaRows, background.mediaId)}</span>
                  <button type="button" disabled={off} className="rounded-md border border-white/10 px-2 py-1 text-[11px] text-zinc-300 hover:border-orl-gold/40 disabled:opacity-30" onClick={() => setPicking(background.kind as "image" | "video")}>
                    Cambiar…
                  </button>
                </FormRow>
                <SelectField label="Ajuste" value={background.fit} options={fits} disabled={off} onChange={(fit) => setBackground({ ...background, fit })} />
              </>
            )}
            <RangeField label="Oscurecer fondo" value={theme.dim} min={0} max={100} unit="%" disabled={off} onChange={(dim) => onChange({ ...theme, dim })} />
          </SettingsSection>
          <SettingsSection title="Referencia bíblica">
            <SelectField label="Posición" value={theme.reference.position} options={referencePositions} disabled={off} onChange={(position) => onChange({ ...theme, reference: { ...theme.reference, position } })} />
            <RangeField label="Tamaño" value={theme.reference.size} min={30} max={90} unit="%" disabled={off} onChange={(size) => onChange({ ...theme, reference: { ...theme.reference, size } })} />
            <ColorField label="Color" value={theme.reference.color} disabled={off} onChange={(color) => onChange({ ...theme, reference: { ...theme.reference, color } })} />
          </SettingsSection>
          <SettingsSection title="Transición">
            <SelectField label="Tipo" value={theme.transition.kind} options={transitionKinds} disabled={off} onChange={(kind) => onChange({ ...theme, transition: { ...theme.transition, kind } })} />
            {theme.transition.kind === "fade" && (
              <RangeField label="Duración" value={theme.transition.ms} min={100} max={2000} step={50} unit=" ms" disabled={off} onChange={(ms) => onChange({ ...theme, transition: { ...theme.transition, ms } })} />
            )}
          </SettingsSection>
        </div>
        <SettingsSection title="Texto">
          <SelectField label="Fuente" value={theme.text.fontFamily} options={fontOptions(theme.text.fontFamily)} disabled={off} onChange={(fontFamily) => setText({ fontFamily })} />
          <SelectField label="Grosor" value={theme.text.weight} options={weights} disabled={off} onChange={(weight) => setText({ weight })} />
          <SelectField label="Tamaño" value={theme.text.sizeMode} options={sizeModes} disabled={off} onChange={(sizeMode) => setText({ sizeMode })} />
          <RangeField label={theme.text.sizeMode === "auto" ? "Tamaño máximo" : "Tamaño fijo"} value={theme.text.size} min={40} max={220} step={2} unit=" px" disabled={off} onChange={(size) => setText({ size })} />
          <ColorField label="Color" value={theme.text.color} disabled={off} onChange={(color) => setText({ color })} />
          <SelectField label="Alineación" value={theme.text.align} options={aligns} disabled={off} onChange={(align) => setText({ align })} />
          <SelectField label="Posición vertical" value={theme.text.verticalAlign} options={verticalAligns} disabled={off} onChange={(verticalAlign) => setText({ verticalAlign })} />
          <CheckboxField label="Mayúsculas" checked={theme.text.uppercase} disabled={off} onChange={(uppercase) => setText({ uppercase })} />
          <RangeField label="Interlineado" value={theme.text.lineHeight} min={90} max={170} step={2} unit="%" disabled={off} onChange={(lineHeight) => setText({ lineHeight })} />
          <RangeField label="Margen lateral" value={theme.text.marginX} min={0} max={30} unit="%" disabled={off} onChange={(marginX) => setText({ marginX })} />
          <RangeField label="Margen vertical" value={theme.text.marginY} min={0} max={30} unit="%" disabled={off} onChange={(marginY) => setText({ marginY })} />
          <RangeField label="Sombra" value={theme.text.shadow.blur} min={0} max={40} disabled={off} onChange={(blur) => setText({ shadow: { ...theme.text.shadow, blur } })} />
          <RangeField label="Opacidad sombra" value={theme.text.shadow.opacity} min={0} max={100} unit="%" disabled={off} onChange={(opacity) => setText({ shadow: { ...theme.text.shadow, opacity } })} />
          <RangeField label="Contorno" value={theme.text.outline.width} min={0} max={10} unit=" px" disabled={off} onChange={(width) => setText({ outline: { ...theme.text.outline, width } })} />
          {theme.text.outline.width > 0 && (
            <ColorField label="Color contorno" value={theme.text.outline.color} disabled={off} onChange={(color) => setText({ outline: { ...theme.text.outline, color } })} />
          )}
        </SettingsSection>
      </div>
      {picking && (
        <MediaPicker
          kind={picking}
          title={picking === "image" ? "Elegir imagen de fondo" : "Elegir video de fondo"}
          onPick={(row) => setBackground({ kind: row.kind, mediaId: row.id, fit: "cover" })}
          onClose={() => setPicking(null)}
        />
      )}
    </div>
  );
}
