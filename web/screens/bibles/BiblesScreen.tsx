// "Biblias": find a passage by reference, words or book and chapter, and see it as slides.
import { useEffect, useState } from "react";
import { bibleStore } from "../../console/bibleStore";
import { inputClass, primaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { BibleBrowser } from "./BibleBrowser";
import { BibleSearchResults } from "./BibleSearchResults";
import { PassagePanel } from "./PassagePanel";
import { TranslationBar } from "./TranslationBar";
import { TranslationsDialog } from "./TranslationsDialog";

function EmptyState({ failure, onImport }: { failure: string | null; onImport(): void }) {
  return (
    <div className="mx-auto max-w-md pt-24 text-center">
      <h2 className="text-lg font-bold text-zinc-100">Aún no hay biblias</h2>
      <p className="mt-2 text-sm text-zinc-500">
        Orlenta no incluye textos con derechos de autor. Importa tu propia Biblia (OSIS, Zefania, USFX, OpenSong u OpenLP) para empezar.
      </p>
      <button type="button" className={`${primaryButtonClass} mt-5`} onClick={onImport}>
        Importar una Biblia…
      </button>
      {failure && (
        <p role="alert" className="mt-3 text-sm text-red-400">
          {failure}
        </p>
      )}
    </div>
  );
}

export function BiblesScreen() {
  const loaded = bibleStore((state) => state.loaded);
  const empty = bibleStore((state) => state.translations.length === 0);
  const [query, setQuery] = useState("");
  const [managing, setManaging] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    bibleStore
      .getState()
      .loadTranslations()
      .then(
        () => setFailure(null),
        (error: unknown) => setFailure(errorMessage(error)),
      );
  }, []);

  const dialog = managing && <TranslationsDialog onClose={() => setManaging(false)} />;
  if (loaded && empty) {
    return (
      <div className="h-full overflow-y-auto">
        <EmptyState failure={failure} onImport={() => setManaging(true)} />
        {dialog}
      </div>
    );
  }
  return (
    <div className="flex h-full min-h-0">
      <aside aria-label="Buscar pasaje" className="flex w-80 shrink-0 flex-col gap-3 border-r border-white/10 p-4 min-[1280px]:w-95">
        <TranslationBar onManage={() => setManaging(true)} />
        {/* Only a load that never succeeded leaves the selectors empty; say why. */}
        {failure && !loaded && (
          <p role="alert" className="text-xs text-red-400">
            {failure}
          </p>
        )}
        <input
          type="search"
          className={inputClass}
          placeholder="Referencia (Jn 3:16) o palabras…"
          aria-label="Buscar en la Biblia"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
        <div className="min-h-0 flex-1 overflow-y-auto">{query.trim() !== "" ? <BibleSearchResults query={query} /> : <BibleBrowser />}</div>
      </aside>
      <div className="min-w-0 flex-1">
        <PassagePanel />
      </div>
      {dialog}
    </div>
  );
}
