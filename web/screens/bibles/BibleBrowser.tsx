// Browse by book, chapter and verses; Shift + click selects a range of verses.
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { bibleApi, type BibleBook, type BibleVerse } from "../../console/bibleApi";
import { bibleStore } from "../../console/bibleStore";
import type { Segment } from "../../console/serviceItems";

export function verseInSegment(segment: Segment, chapter: number, verse: number): boolean {
  const from = segment.verse ?? 1;
  const afterStart = chapter > segment.chapter || (chapter === segment.chapter && verse >= from);
  const beforeEnd = chapter < segment.endChapter || (chapter === segment.endChapter && (segment.endVerse === null || verse <= segment.endVerse));
  return afterStart && beforeEnd;
}

const wholeChapter = (chapter: number): Segment => ({ chapter, verse: null, endChapter: chapter, endVerse: null });

function BookGrid({ books, onOpen }: { books: BibleBook[]; onOpen(book: BibleBook): void }) {
  if (books.length === 0) return <p className="text-xs text-zinc-500">Esta traducción no tiene libros.</p>;
  const section = (title: string, testament: BibleBook["testament"]) => (
    <section aria-label={title} className="space-y-1.5">
      <h3 className="text-[11px] font-semibold uppercase tracking-wide text-zinc-500">{title}</h3>
      <div className="grid grid-cols-3 gap-1">
        {books
          .filter((book) => book.testament === testament)
          .map((book) => (
            <button
              key={book.book}
              type="button"
              title={book.name}
              className="truncate rounded-md border border-white/5 px-1.5 py-1 text-left text-[11px] text-zinc-300 hover:border-orl-gold/40 hover:text-orl-gold"
              onClick={() => onOpen(book)}
            >
              {book.name}
            </button>
          ))}
      </div>
    </section>
  );
  return (
    <div className="space-y-4">
      {section("Antiguo Testamento", "OT")}
      {section("Nuevo Testamento", "NT")}
    </div>
  );
}

// The verses of the open chapter; an answer for an older translation, book or chapter is dropped.
function useChapterVerses(translation: string | null, book: number | null, chapter: number | null): BibleVerse[] {
  const [verses, setVerses] = useState<BibleVerse[]>([]);
  const latest = useRef(0);
  useEffect(() => {
    const ticket = ++latest.current;
    setVerses([]);
    if (translation === null || book === null || chapter === null) return;
    bibleApi.verses(translation, book, [wholeChapter(chapter)]).then(
      (answer) => ticket === latest.current && setVerses(answer),
      () => ticket === latest.current && setVerses([]),
    );
  }, [translation, book, chapter]);
  return verses;
}

export function BibleBrowser() {
  const translation = bibleStore((state) => state.translation);
  const books = bibleStore((state) => state.books);
  const selection = bibleStore((state) => state.selection);
  const [openBook, setOpenBook] = useState<number | null>(selection?.book ?? null);
  const [openChapter, setOpenChapter] = useState<number | null>(selection?.segments[0]?.chapter ?? null);
  const [anchor, setAnchor] = useState<number | null>(null);
  const verses = useChapterVerses(translation, openBook, openChapter);
  const select = bibleStore.getState().select;

  useEffect(() => {
    if (!selection || selection.segments.length === 0) return;
    setOpenBook(selection.book);
    setOpenChapter(selection.segments[0].chapter);
  }, [selection]);

  const book = books.find((row) => row.book === openBook);
  if (!book) {
    return (
      <BookGrid
        books={books}
        onOpen={(chosen) => {
          setOpenBook(chosen.book);
          setAnchor(null);
          if (chosen.chapters.length === 1) {
            const chapter = chosen.chapters[0].chapter;
            setOpenChapter(chapter);
            select({ book: chosen.book, segments: [wholeChapter(chapter)] });
          } else {
            setOpenChapter(null);
            select(null);
          }
        }}
      />
    );
  }

  const openWholeChapter = (chapter: number) => {
    setOpenChapter(chapter);
    setAnchor(null);
    select({ book: book.book, segments: [wholeChapter(chapter)] });
  };
  const clickVerse = (verse: number, event: MouseEvent) => {
    if (openChapter === null) return;
    if (event.shiftKey && anchor !== null) {
      const from = Math.min(anchor, verse);
      const to = Math.max(anchor, verse);
      select({ book: book.book, segments: [{ chapter: openChapter, verse: from, endChapter: openChapter, endVerse: to }] });
      return;
    }
    setAnchor(verse);
    select({ book: book.book, segments: [{ chapter: openChapter, verse, endChapter: openChapter, endVerse: verse }] });
  };
  const marked = (verse: number) =>
    openChapter !== null && selection?.book === book.book && selection.segments.some((segment) => verseInSegment(segment, openChapter, verse));

  return (
    <div className="space-y-3">
      <div className="flex items-baseline gap-2 text-xs">
        <button
          type="button"
          className="text-zinc-400 hover:text-orl-gold"
          onClick={() => {
            setOpenBook(null);
            setOpenChapter(null);
            select(null);
          }}
        >
          ← Libros
        </button>
        <span className="font-semibold text-zinc-100">{book.name}</span>
        {openChapter !== null && <span className="text-zinc-500">· capítulo {openChapter}</span>}
      </div>
      <ul aria-label="Capítulos" className="flex flex-wrap gap-1">
        {book.chapters.map(({ chapter }) => (
          <li key={chapter}>
            <button
              type="button"
              aria-pressed={chapter === openChapter}
              className={`min-w-8 rounded px-1.5 py-0.5 font-mono text-[11px] ${
                chapter === openChapter ? "bg-orl-gold text-orl-ink" : "border border-white/10 text-zinc-400 hover:text-zinc-100"
              }`}
              onClick={() => openWholeChapter(chapter)}
            >
              {chapter}
            </button>
          </li>
        ))}
      </ul>
      {openChapter === null ? (
        <p className="text-xs text-zinc-500">Elige un capítulo.</p>
      ) : (
        <>
          <ul aria-label="Versículos" className="space-y-0.5">
            {verses.map((verse) => (
              <li key={verse.verse}>
                <button
                  type="button"
                  aria-pressed={marked(verse.verse)}
                  className={`flex w-full gap-2 rounded-md px-2 py-1 text-left text-xs ${
                    marked(verse.verse) ? "bg-orl-gold/10 text-orl-gold" : "text-zinc-300 hover:bg-white/[0.04]"
                  }`}
                  onClick={(event) => clickVerse(verse.verse, event)}
                >
                  <span className="w-6 shrink-0 font-mono text-[10px] text-zinc-500">{verse.verse}</span>
                  <span className="line-clamp-2">{verse.text}</span>
                </button>
              </li>
            ))}
          </ul>
          {verses.length > 0 && <p className="text-[11px] text-zinc-600">Shift + clic para seleccionar un rango de versículos.</p>}
        </>
      )}
    </div>
  );
}
