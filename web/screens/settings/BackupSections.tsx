import { useState } from "react";
import { settingsApi, type BackupManifest } from "../../console/settingsApi";
import { SettingsSection } from "../../console/SettingsSection";
import { dangerButtonClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { formatBytes } from "../../console/updaterService";
import { errorMessage } from "../../windows/ipc";
import { restart } from "../../windows/shellOps";
import { choosePath, chooseSavePath } from "../../console/nativeDialogs";
import { fileStamp } from "./fileStamp";
import type { PageStatus } from "./pageStatus";

interface Props {
  busy: boolean;
  setBusy(busy: boolean): void;
  setStatus(status: PageStatus | null): void;
}

interface Chosen {
  path: string;
  manifest: BackupManifest;
}

const backupFilter = [{ name: "Respaldo de Orlenta", extensions: ["olbackup"] }];

export function formatBackupDate(seconds: number): string {
  return new Date(seconds * 1000).toLocaleString("es", { dateStyle: "long", timeStyle: "short" });
}

export function createdText(manifest: BackupManifest): string {
  return `Respaldo creado: ${manifest.files} archivos, ${formatBytes(manifest.bytes)} sin comprimir.`;
}

// "Crear respaldo" and "Restaurar respaldo": they report into the page's status line and share its busy flag.
export function BackupSections({ busy, setBusy, setStatus }: Props) {
  const [chosen, setChosen] = useState<Chosen | null>(null);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setStatus(null);
    try {
      await work();
    } catch (error) {
      setStatus({ tone: "error", text: errorMessage(error) });
    } finally {
      setBusy(false);
    }
  };

  const create = async () => {
    const path = await chooseSavePath("backups", `Orlenta-${fileStamp()}.olbackup`, { title: "Guardar respaldo", filters: backupFilter });
    if (!path) return;
    const target = path;
    await run(async () => {
      const manifest = await settingsApi.createBackup(target);
      setStatus({ tone: "ok", text: createdText(manifest) });
    });
  };

  const choose = async () => {
    const path = await choosePath("backups", { title: "Elegir respaldo", filters: backupFilter });
    if (!path) return;
    await run(async () => {
      const manifest = await settingsApi.inspectBackup(path);
      setChosen({ path, manifest });
    });
  };

  // On success the page stays busy until the program goes away.
  const restore = async () => {
    if (!chosen) return;
    setBusy(true);
    try {
      await settingsApi.stageRestore(chosen.path);
      await restart();
    } catch (error) {
      setStatus({ tone: "error", text: errorMessage(error) });
      setBusy(false);
    }
  };

  return (
    <>
      <SettingsSection title="Crear respaldo">
        <p className="text-[12px] text-zinc-400">
          La app sigue respondiendo mientras se crea: la base de datos se copia al instante y los medios se comprimen en segundo plano.
          Aun así, para un respaldo grande conviene hacerlo fuera del culto.
        </p>
        <button type="button" className={primaryButtonClass} disabled={busy} onClick={create}>
          {busy && !chosen ? "Trabajando…" : "Crear respaldo…"}
        </button>
      </SettingsSection>
      <SettingsSection title="Restaurar respaldo">
        <p className="text-[12px] text-zinc-400">
          Reemplaza <strong>todos</strong> los datos actuales por los del respaldo y reinicia la aplicación. Lo actual se conserva en la
          carpeta «pre-restore» de los datos de la app, por si algo sale mal.
        </p>
        {chosen ? (
          <div className="space-y-2 rounded-lg border border-amber-500/30 bg-amber-500/10 p-3 text-[12px] text-zinc-200">
            <p>
              Respaldo del <strong>{formatBackupDate(chosen.manifest.createdAt)}</strong> · Orlenta {chosen.manifest.appVersion} ·{" "}
              {chosen.manifest.files} archivos
            </p>
            <p className="text-amber-400">Los cambios hechos después de esa fecha se perderán.</p>
            <div className="flex gap-2">
              <button type="button" className={dangerButtonClass} disabled={busy} onClick={restore}>
                {busy ? "Restaurando…" : "Restaurar y reiniciar"}
              </button>
              <button type="button" className={secondaryButtonClass} disabled={busy} onClick={() => setChosen(null)}>
                Cancelar
              </button>
            </div>
          </div>
        ) : (
          <button type="button" className={secondaryButtonClass} disabled={busy} onClick={choose}>
            Elegir respaldo…
          </button>
        )}
      </SettingsSection>
    </>
  );
}
