// OpenLyrics export of one song (from the editor) or of the whole library (from the list).
import { songApi } from "../../console/songApi";
import { errorMessage } from "../../windows/ipc";
import { choosePath } from "../../console/nativeDialogs";
import type { Status } from "./useSongEditor";

const chooseFolder = () => choosePath("songs.export", { directory: true, title: "Carpeta de destino" });

// Null when no folder was chosen.
export async function exportSong(id: number): Promise<Status | null> {
  try {
    const dir = await chooseFolder();
    if (dir === null) return null;
    const result = await songApi.exportOpenLyrics([id], dir, () => {});
    return result.exported === 1 ? { tone: "ok", text: `Exportada a ${dir}` } : { tone: "error", text: result.failed.join("; ") };
  } catch (error) {
    return { tone: "error", text: errorMessage(error) };
  }
}

export async function exportLibrary(): Promise<Status | null> {
  try {
    const dir = await chooseFolder();
    if (dir === null) return null;
    const result = await songApi.exportOpenLyrics(null, dir, () => {});
    const failed = result.failed.length > 0 ? ` (${result.failed.length} con error)` : "";
    return { tone: failed ? "error" : "ok", text: `Exportadas ${result.exported} canciones a ${dir}${failed}` };
  } catch (error) {
    return { tone: "error", text: errorMessage(error) };
  }
}
