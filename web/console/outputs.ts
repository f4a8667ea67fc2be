// Opening the outputs of the monitors marked «Abrir al iniciar»: at console start and after every
// change of the monitors, so a marked projector plugged in again gets its output back.
import { settingsApi } from "./settingsApi";

type OutputsApi = Pick<typeof settingsApi, "getDisplays" | "listDisplays" | "openOutput">;

// One opening at a time, in list order; the first failure ends the run quietly: the promise
// always resolves.
export async function autoOpenOutputs(api: OutputsApi = settingsApi): Promise<void> {
  try {
    const [config, displays] = await Promise.all([api.getDisplays(), api.listDisplays()]);
    for (const display of displays) {
      if (config.autoOpen.includes(display.key) && !display.outputOpen) await api.openOutput(display.index);
    }
  } catch {
    // Nothing to tell: the next monitor change runs it again.
  }
}
