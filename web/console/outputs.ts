// Opening the outputs of the monitors marked «Abrir al iniciar»: at console start and after every
// change of the monitors, so a marked projector plugged in again gets its output back.
import { errorMessage, forwardClientLog } from "../windows/ipc";
import { settingsApi, type DisplayInfo } from "./settingsApi";

type OutputsApi = Pick<typeof settingsApi, "getDisplays" | "listDisplays" | "openOutput">;

// One opening at a time, in list order; the first failure ends the run. The promise always
// resolves: nobody waits on it, so the reason goes to the log, and the next monitor change runs
// it again.
export async function autoOpenOutputs(api: OutputsApi = settingsApi): Promise<void> {
  let opening: DisplayInfo | null = null;
  try {
    const [config, displays] = await Promise.all([api.getDisplays(), api.listDisplays()]);
    for (const display of displays) {
      if (!config.autoOpen.includes(display.key) || display.outputOpen) continue;
      opening = display;
      await api.openOutput(display.index);
    }
  } catch (error) {
    const what = opening
      ? `No se pudo abrir la salida de «${opening.name}», marcada «Abrir al iniciar»`
      : "No se pudieron abrir las salidas marcadas «Abrir al iniciar»";
    forwardClientLog("error", `${what}: ${errorMessage(error)}`);
  }
}
