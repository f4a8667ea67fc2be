// The answer to the search box: a reference with its verses, or the verses that hold the words.
import { useEffect, useRef, useState } from "react";
import { bibleApi, type BibleSearchResult } from "../../console/bibleApi";
import { bibleStore } from "../../console/bibleStore";
import { SnippetText } from "../../console/SnippetText";
import { errorMessage } from "../../windows/ipc";

export const SEARCH_DELAY_MS = 180;
export const REFERENCE_VERSES_SHOWN = 40;

function ReferenceAnswer({ result, translation }: { result: Extract<BibleSearchResult, { kind: "reference" }>; translation: string }) {
  return (
    <div className="space-y-2">
      <p className="text-[11px] font-semibold uppercase tracking-wide text-zinc-500">Referencia</p>
      <p className="text-sm font-bold text-orl-gold">{result.label}</p>
      {result.verses.length === 0 ? (
        <p className="text-xs text-amber-400">Esa referencia no existe en {translation}.</p>
      ) : (
        <ol className="space-y-1.5">
          {result.verses.slice(0, REFERENCE_VERSES_SHOWN).map((verse) => (
            <li key={`${verse.chapter}:${verse.verse}`} className="line-clamp-2 text-xs text-zinc-300">
              <span className="mr-1 font-mono text-[10px] text-zinc-500">
                {verse.chapter}:{verse.verse}
              </span>
              {verse.text}
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}

function TextAnswer({ result }: { result: Extract<BibleSearchResult, { kind: "text" }> }) {
  const books = bibleStore((state) => state.books);
  const bookName = (book: number) => books.find((row) => row.book === book)?.name ?? `Libro ${book}`;
  const choose = (book: number, chapter: number, verse: number) =>
    bibleStore.getState().select({ book, segments: [{ chapter, verse, endChapter: chapter, endVerse: verse }] });
  return (
    <div className="space-y-2">
      {result.hint && <p className="text-xs text-amber-400">{result.hint}</p>}
      <p className="text-[11px] font-semibold text-zinc-500">{result.hits.length} resultados de texto</p>
      {result.hits.length === 0 ? (
        <p className="text-xs text-zinc-500">Sin resultados.</p>
      ) : (
        <ul className="space-y-1">
          {result.hits.map((hit) => (
            <li key={hit.id}>
              <button
                type="button"
                className="w-full rounded-lg px-2 py-1.5 text-left hover:bg-white/[0.04]"
                onClick={() => choose(hit.book, hit.chapter, hit.verse)}
              >
                <span className="block text-xs font-semibold text-zinc-200">
                  {bookName(hit.book)} {hit.chapter}:{hit.verse}
                </span>
                <SnippetText text={hit.snippet} />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function BibleSearchResults({ query }: { query: string }) {
  const translation = bibleStore((state) => state.translation);
  const [result, setResult] = useState<BibleSearchResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);

  useEffect(() => {
    const ticket = ++latest.current;
    if (translation === null) return;
    const timer = setTimeout(() => {
      bibleApi.search(translation, query).then(
        (answer) => {
          // An answer to an older query or translation is dropped.
          if (ticket !== latest.current) return;
          setResult(answer);
          setError(null);
          if (answer.kind === "reference" && answer.verses.length > 0) bibleStore.getState().select({ book: answer.book, segments: answer.segments });
        },
        (failure: unknown) => ticket === latest.current && setError(errorMessage(failure)),
      );
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query, translation]);

  if (error !== null) {
    return (
      <p role="alert" className="text-xs text-red-400">
        {error}
      </p>
    );
  }
  if (!result || translation === null) return null;
  return result.kind === "reference" ? <ReferenceAnswer result={result} translation={translation} /> : <TextAnswer result={result} />;
}
