import { settingsApi } from "../../console/settingsApi";
import { SettingsSection } from "../../console/SettingsSection";
import { secondaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { chooseSavePath } from "../../console/nativeDialogs";
import { fileStamp } from "./fileStamp";
import type { PageStatus } from "./pageStatus";

interface Props {
  busy: boolean;
  setBusy(busy: boolean): void;
  setStatus(status: PageStatus | null): void;
}

export function exportedText(count: number): string {
  if (count === 0) return "Todavía no hay registros que exportar.";
  return `Registro guardado (${count} ${count === 1 ? "archivo" : "archivos"}). Envíalo a soporte junto con la descripción del problema.`;
}

export function SupportSection({ busy, setBusy, setStatus }: Props) {
  const exportLogs = async () => {
    const path = await chooseSavePath("logs.export", `Orlenta-registro-${fileStamp()}.zip`, {
      title: "Guardar registro para soporte",
      filters: [{ name: "Registro (zip)", extensions: ["zip"] }],
    });
    if (!path) return;
    setBusy(true);
    setStatus(null);
    try {
      const count = await settingsApi.exportLogs(path);
      setStatus({ tone: "ok", text: exportedText(count) });
    } catch (error) {
      setStatus({ tone: "error", text: errorMessage(error) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <SettingsSection title="Soporte">
      <p className="text-[12px] text-zinc-400">
        Si algo falla, exporta el registro y envíalo al equipo de soporte. Contiene mensajes de error de la aplicación, no tus letras ni
        tus archivos.
      </p>
      <button type="button" className={secondaryButtonClass} disabled={busy} onClick={exportLogs}>
        Exportar registro…
      </button>
    </SettingsSection>
  );
}
