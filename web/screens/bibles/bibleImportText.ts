import type { BibleFormat } from "../../console/bibleImportApi";

export const bibleFormatLabels: Record<BibleFormat, string> = {
  osis: "OSIS XML",
  zefania: "Zefania XML",
  usfx: "USFX",
  open_song: "OpenSong XML",
  open_lp: "OpenLP (.sqlite)",
};

export const bibleLanguageChoices: { code: string; label: string }[] = [
  { code: "es", label: "Español" },
  { code: "en", label: "English" },
  { code: "pt", label: "Português" },
  { code: "fr", label: "Français" },
  { code: "de", label: "Deutsch" },
  { code: "it", label: "Italiano" },
];

// The code as it will be stored: ASCII letters and digits, upper-cased.
export function shownCode(typed: string): string {
  return typed.replace(/[^A-Za-z0-9]/g, "").toUpperCase();
}

const numberFormat = new Intl.NumberFormat("es-MX");
export function formatCount(value: number): string {
  return numberFormat.format(value);
}

export const BIBLE_FILE_EXTENSIONS = ["xml", "osis", "usfx", "zefania", "zip", "sqlite", "sqlite3", "db"];
