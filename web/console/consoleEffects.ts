import { useEffect } from "react";
import { waitForBootReady } from "../windows/bootReady";
import { currentWindowOps, listen } from "../windows/shellOps";
import { navStore } from "./navStore";
import { quitGuard as defaultQuitGuard } from "./quitGuard";
import { startupTasks } from "./startup";
import { toastStore } from "./toastStore";
import { updaterService } from "./updaterService";

type Unlisten = () => void;
const ignore = () => {};

// Listeners are registered asynchronously; one that arrives after unmount is removed at once.
function useListeners(register: () => Promise<Unlisten>[]): void {
  useEffect(() => {
    let active = true;
    const stops: Unlisten[] = [];
    for (const pending of register()) {
      pending.then((stop) => (active ? stops.push(stop) : stop()), ignore);
    }
    return () => {
      active = false;
      stops.forEach((stop) => stop());
    };
  }, []);
}

// The loads wait for boot: the console mounts in the hidden main window while boot is still
// opening the database.
function useAfterBoot(work: () => void): void {
  useEffect(() => {
    const wait = waitForBootReady();
    let active = true;
    wait.ready.then(() => active && work());
    return () => {
      active = false;
      wait.cancel();
    };
  }, []);
}

export function outputLostText(monitor: string): string {
  return `La pantalla «${monitor}» se desconectó: su salida se cerró. Si la vuelves a conectar y está marcada «Abrir al iniciar», se reabrirá sola.`;
}

export function useDisplayStartup(): void {
  useAfterBoot(() => {
    startupTasks.loadShortcuts().catch(ignore);
    void startupTasks.autoOpenOutputs().catch(ignore);
  });
  useListeners(() => [
    listen<string>("displays://output-lost", (event) => toastStore.getState().push("error", outputLostText(event.payload), 12000)),
    listen("displays://changed", () => void startupTasks.autoOpenOutputs().catch(ignore)),
  ]);
}

export async function checkUpdatesFromMenu(): Promise<void> {
  const found = await updaterService.check(false);
  const status = updaterService.getStatus();
  const push = toastStore.getState().push;
  if (found && status.kind === "available") push("info", `Hay una versión nueva: ${status.version}.`, 5000);
  else if (status.kind === "error") push("error", "No se pudo buscar actualizaciones. Revisa tu conexión.", 5000);
  else if (status.kind === "up-to-date") push("ok", "Orlenta está actualizado.", 5000);
}

export function useMenuEvents(): void {
  useListeners(() => [
    listen("menu://open-settings", () => void navStore.getState().goTo("settings")),
    listen("menu://check-updates", () => void checkUpdatesFromMenu()),
  ]);
}

export function useQuitGuard(quitGuard: () => Promise<void> = defaultQuitGuard): void {
  useListeners(() => [
    currentWindowOps.onCloseRequested((event) => {
      event.preventDefault();
      void quitGuard();
    }),
    listen("menu://quit", () => void quitGuard()),
  ]);
}

export function useStartupWork(): void {
  useEffect(() => {
    void updaterService.checkOnStartup();
  }, []);
  useAfterBoot(() => {
    startupTasks.loadThemes().catch(ignore);
    startupTasks.loadChurch().catch(ignore);
    startupTasks.showBootNotice().catch(ignore);
  });
}
