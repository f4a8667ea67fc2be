import { useState } from "react";
import { SettingsSection } from "../../console/SettingsSection";
import { getAppearance, resolveAppearance, setAppearance, type AppearanceMode } from "../../windows/appearance";
import { SettingsPageLayout } from "./SettingsPageLayout";

const options: { mode: AppearanceMode; label: string; hint: string }[] = [
  { mode: "dark", label: "Oscuro", hint: "El de siempre" },
  { mode: "light", label: "Claro", hint: "Mismos colores, fondo claro" },
  { mode: "system", label: "Sistema", hint: "Sigue el modo de tu equipo" },
];

const swatchColours = {
  dark: { ground: "#0b0b0b", neutral: "#27272a" },
  light: { ground: "#f7f4ee", neutral: "#e4dfd5" },
};

function SwatchPicture({ palette }: { palette: "dark" | "light" }) {
  const colours = swatchColours[palette];
  return (
    <div data-palette={palette} className="flex h-full flex-1 flex-col gap-[4px] p-[6px]" style={{ background: colours.ground }}>
      <div className="h-[6px] w-[32px] rounded-sm" style={{ background: "#d4a76a" }} />
      <div className="h-[6px] w-full rounded-sm" style={{ background: colours.neutral }} />
      <div className="h-[6px] w-2/3 rounded-sm" style={{ background: colours.neutral }} />
    </div>
  );
}

export function AppearanceSwatch({ mode }: { mode: AppearanceMode }) {
  return (
    <div aria-hidden="true" className="flex h-14 w-full overflow-hidden rounded-md border border-black/20">
      {mode === "system" ? (
        <>
          <SwatchPicture palette="light" />
          <SwatchPicture palette="dark" />
        </>
      ) : (
        <SwatchPicture palette={mode} />
      )}
    </div>
  );
}

export function AppearancePage() {
  const [mode, setMode] = useState<AppearanceMode>(getAppearance);
  const choose = (next: AppearanceMode) => {
    setAppearance(next);
    setMode(next);
  };
  return (
    <SettingsPageLayout title="Personalización" subtitle="Elige cómo se ve la aplicación. Lo que se proyecta en las pantallas no cambia.">
      <SettingsSection title="Tema de la aplicación">
        <div role="radiogroup" aria-label="Tema de la aplicación" className="grid grid-cols-3 gap-3">
          {options.map((option) => (
            <button
              key={option.mode}
              type="button"
              role="radio"
              aria-checked={mode === option.mode}
              className={`flex flex-col gap-2 rounded-lg border-2 p-2 text-left transition ${
                mode === option.mode ? "border-orl-gold" : "border-white/10 hover:border-white/30"
              }`}
              onClick={() => choose(option.mode)}
            >
              <AppearanceSwatch mode={option.mode} />
              <span className="text-xs font-semibold text-zinc-100">{option.label}</span>
              <span className="text-[11px] text-zinc-500">{option.hint}</span>
            </button>
          ))}
        </div>
        {mode === "system" && (
          <p className="text-[11px] text-zinc-400">
            Ahora mismo tu sistema está en modo {resolveAppearance("system") === "dark" ? "oscuro" : "claro"}.
          </p>
        )}
      </SettingsSection>
    </SettingsPageLayout>
  );
}
