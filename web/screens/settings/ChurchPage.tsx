// "Mi iglesia": the church's name, colours, logo and the placement of its corner mark, with a
// preview painted exactly as an output would paint it.
import { useEffect, useMemo, useRef, useState } from "react";
import { churchStore, UNREADABLE_PROFILE } from "../../console/churchStore";
import { guardUnsavedEdits } from "../../console/leaveGuard";
import { liveStore } from "../../console/liveStore";
import { SettingsSection } from "../../console/SettingsSection";
import { dangerButtonClass, inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import type { LogoPosition } from "../../renderer/church";
import { FrameCanvas } from "../../renderer/FrameCanvas";
import { convertFileSrc } from "../../shell";
import { errorMessage } from "../../windows/ipc";
import { choosePath } from "../../console/nativeDialogs";
import { ColorField, RangeField, SelectField } from "../themes/FormFields";
import { churchPreviewFrame, editsDiffer, previewModes, type ChurchEdits, type PreviewMode } from "./churchPreview";

export const UNSAVED_CHURCH_MESSAGE = "Hay cambios sin guardar en Mi iglesia. ¿Descartarlos?";
const STATUS_MS = 6000;

const positions: { value: LogoPosition; label: string }[] = [
  { value: "top_left", label: "Arriba a la izquierda" },
  { value: "top_right", label: "Arriba a la derecha" },
  { value: "bottom_left", label: "Abajo a la izquierda" },
  { value: "bottom_right", label: "Abajo a la derecha" },
  { value: "center", label: "Centro" },
];

type Status = { tone: "ok" | "error"; text: string } | null;

function useStatus(): [Status, (tone: "ok" | "error", text: string) => void] {
  const [status, setStatus] = useState<Status>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const show = (tone: "ok" | "error", text: string) => {
    if (timer.current) clearTimeout(timer.current);
    setStatus({ tone, text });
    timer.current = setTimeout(() => setStatus(null), STATUS_MS);
  };
  return [status, show];
}

function LogoThumb({ src, light }: { src: string | null; light: boolean }) {
  const [broken, setBroken] = useState(false);
  useEffect(() => setBroken(false), [src]);
  const checker = "repeating-conic-gradient(#1b1b1d 0% 25%, #131315 0% 50%) 0 0 / 32px 32px";
  return (
    <div className="flex h-20 w-36 shrink-0 items-center justify-center overflow-hidden rounded-lg border border-white/10" style={{ background: light ? "#F5F2EB" : checker }}>
      {src && !broken ? (
        <img src={src} alt="Logo de la iglesia" className="max-h-full max-w-full object-contain" onError={() => setBroken(true)} />
      ) : (
        <span className="px-2 text-center text-[11px] text-zinc-500">{src ? "No se encuentra el archivo del logo" : "Sin logo"}</span>
      )}
    </div>
  );
}

export function ChurchPage() {
  const profile = churchStore((state) => state.profile);
  const logoPath = churchStore((state) => state.logoPath);
  const theme = liveStore((state) => state.themes[state.defaultThemeId]);
  const [edits, setEdits] = useState<ChurchEdits | null>(null);
  const [mode, setMode] = useState<PreviewMode>("watermark");
  const [light, setLight] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [status, showStatus] = useStatus();

  const load = () => {
    setLoadError(null);
    churchStore.getState().load().catch((error) => {
      setLoadError(errorMessage(error));
      showStatus("error", errorMessage(error));
    });
  };
  useEffect(load, []);
  const reset = () => {
    churchStore.getState().reset().then(() => setLoadError(null), (error) => setLoadError(errorMessage(error)));
  };

  // Every new stored profile replaces the edits.
  useEffect(() => {
    if (profile) setEdits({ name: profile.name, colors: profile.colors, display: profile.logoDisplay });
  }, [profile]);

  const dirty = profile !== null && edits !== null && editsDiffer(profile, edits);
  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;
  useEffect(() => guardUnsavedEdits(() => dirtyRef.current, UNSAVED_CHURCH_MESSAGE), []);

  const frame = useMemo(
    () => (profile && edits ? churchPreviewFrame(profile, edits, logoPath, theme, mode, Date.now()) : null),
    [profile, edits, logoPath, theme, mode],
  );

  if (!profile || !edits || !frame) {
    return (
      <div className="p-8 text-center text-xs text-zinc-500">
        {loadError ? (
          <div role="alert" className="mx-auto max-w-md space-y-3">
            <p className="text-red-400">No se pudo cargar el perfil de la iglesia: {loadError}</p>
            <div className="flex justify-center gap-2">
              <button type="button" className={secondaryButtonClass} onClick={load}>
                Reintentar
              </button>
              {loadError === UNREADABLE_PROFILE && (
                <button type="button" className={dangerButtonClass} onClick={reset}>
                  Restablecer el perfil
                </button>
              )}
            </div>
          </div>
        ) : (
          "Cargando…"
        )}
      </div>
    );
  }

  const act = async (work: () => Promise<void>, okText: string) => {
    try {
      await work();
      showStatus("ok", okText);
    } catch (error) {
      showStatus("error", errorMessage(error));
    }
  };
  const save = () => act(() => churchStore.getState().save({ ...profile, name: edits.name, colors: edits.colors, logoDisplay: edits.display }), "Guardado");
  const discard = () => setEdits({ name: profile.name, colors: profile.colors, display: profile.logoDisplay });
  const chooseLogo = async () => {
    const chosen = await choosePath("church.logo", { title: "Logo de la iglesia", filters: [{ name: "Logo (PNG o SVG)", extensions: ["png", "svg"] }] });
    if (chosen) await act(() => churchStore.getState().importLogo(chosen), "Logo actualizado");
  };
  const removeLogo = () => act(() => churchStore.getState().removeLogo(), "Logo quitado");
  const setColors = (patch: Partial<ChurchEdits["colors"]>) => setEdits({ ...edits, colors: { ...edits.colors, ...patch } });
  const setDisplay = (patch: Partial<ChurchEdits["display"]>) => setEdits({ ...edits, display: { ...edits.display, ...patch } });
  const logo = profile.logo;

  return (
    <div className="mx-auto max-w-[1100px] space-y-4 p-6">
      <header className="flex items-center gap-3">
        <h2 className="text-lg font-semibold text-zinc-100">Mi iglesia</h2>
        {dirty && <span className="text-[11px] text-orl-gold">• sin guardar</span>}
        <div className="ml-auto flex gap-2">
          <button type="button" className={secondaryButtonClass} disabled={!dirty} onClick={discard}>
            Descartar
          </button>
          <button type="button" className={primaryButtonClass} disabled={!dirty} onClick={() => void save()}>
            Guardar
          </button>
        </div>
      </header>
      <p className="text-[12px] text-zinc-400">
        Tu logo y tus colores reemplazan a los de Orlenta en las salidas: <strong>ningún elemento de marca de Orlenta se proyecta</strong>.
      </p>
      <div className="space-y-2">
        <FrameCanvas frame={frame} transitionMs={0} label="Vista previa de la marca" className="rounded-lg border border-white/10" />
        <div role="tablist" aria-label="Qué previsualizar" className="flex gap-1">
          {previewModes.map((entry) => (
            <button
              key={entry.mode}
              type="button"
              role="tab"
              aria-selected={mode === entry.mode}
              onClick={() => setMode(entry.mode)}
              className={`rounded-md px-2.5 py-1 text-[11px] transition ${mode === entry.mode ? "bg-orl-gold/15 text-orl-gold" : "text-zinc-500 hover:text-zinc-300"}`}
            >
              {entry.label}
            </button>
          ))}
        </div>
      </div>
      <div className="grid gap-4 lg:grid-cols-2">
        <div className="space-y-4">
          <SettingsSection title="Identidad">
            <label className="block space-y-1">
              <span className="text-[11px] text-zinc-400">Nombre de la iglesia</span>
              <input className={inputClass} placeholder="Iglesia Vida Nueva" maxLength={120} value={edits.name} onChange={(event) => setEdits({ ...edits, name: event.target.value })} />
            </label>
            <p className="text-[11px] text-zinc-500">Se muestra si todavía no tienes logo.</p>
          </SettingsSection>
          <SettingsSection title="Logo">
            <div className="flex items-start gap-3">
              <LogoThumb src={logo && logoPath ? convertFileSrc(logoPath) : null} light={light} />
              <div className="space-y-2">
                <div className="flex gap-2">
                  <button type="button" className={secondaryButtonClass} onClick={() => void chooseLogo()}>
                    {logo ? "Cambiar logo…" : "Elegir logo…"}
                  </button>
                  {logo && (
                    <button type="button" className={dangerButtonClass} onClick={() => void removeLogo()}>
                      Quitar
                    </button>
                  )}
                </div>
                {logo && (
                  <p className="font-mono text-[11px] text-zinc-400">
                    {logo.format.toUpperCase()} · {logo.width} × {logo.height}
                  </p>
                )}
                <label className="flex items-center gap-2 text-[11px] text-zinc-400">
                  <input type="checkbox" className="accent-orl-gold" checked={light} onChange={(event) => setLight(event.target.checked)} />
                  Ver sobre fondo claro
                </label>
              </div>
            </div>
            <p className="text-[11px] text-zinc-500">PNG con fondo transparente o SVG. Se copia a Orlenta, así que puedes borrar el original.</p>
          </SettingsSection>
        </div>
        <div className="space-y-4">
          <SettingsSection title="Marca en esquina">
            <SelectField label="Posición" value={edits.display.position} options={positions} onChange={(position) => setDisplay({ position })} />
            <RangeField label="Tamaño" value={edits.display.size} min={5} max={40} unit="%" onChange={(size) => setDisplay({ size })} />
            <RangeField label="Opacidad" value={edits.display.opacity} min={20} max={100} step={5} unit="%" onChange={(opacity) => setDisplay({ opacity })} />
            <RangeField label="Margen" value={edits.display.margin} min={0} max={10} unit="%" onChange={(margin) => setDisplay({ margin })} />
            <p className="text-[11px] text-zinc-500">El botón «Logo de la iglesia» (F5) lo muestra siempre grande y centrado.</p>
          </SettingsSection>
          <SettingsSection title="Colores">
            <ColorField label="Principal" value={edits.colors.primary} onChange={(primary) => setColors({ primary })} />
            <ColorField label="Secundario" value={edits.colors.secondary} onChange={(secondary) => setColors({ secondary })} />
            <ColorField label="Carteles" value={edits.colors.panel} onChange={(panel) => setColors({ panel })} />
            <p className="text-[11px] text-zinc-500">Se usan en las alertas, los títulos y los anuncios.</p>
          </SettingsSection>
        </div>
      </div>
      {status && (
        <div
          role="status"
          className={`fixed bottom-10 left-1/2 -translate-x-1/2 rounded-lg border border-white/10 bg-orl-bg px-4 py-2 text-xs shadow-lg ${
            status.tone === "ok" ? "text-tally-preview" : "text-red-400"
          }`}
        >
          {status.text}
        </div>
      )}
    </div>
  );
}
