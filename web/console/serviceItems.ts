// Service items as they travel between the console and the back end.
export interface Segment {
  chapter: number;
  verse: number | null;
  endChapter: number;
  endVerse: number | null;
}

export type SliceMode = { kind: "verses"; count: number } | { kind: "length"; maxChars: number };

export interface TextSlide {
  lines: string[];
}

export type CountdownTarget = { mode: "at"; time: string } | { mode: "duration"; minutes: number };

export type AnnouncementLayout = "text_only" | "image_background" | "image_left" | "image_right";

export type ItemPayload =
  | { kind: "song"; songId: number }
  | { kind: "scripture"; translation: string; secondary: string | null; book: number; segments: Segment[]; mode: SliceMode }
  | { kind: "image"; mediaId: number }
  | { kind: "video"; mediaId: number }
  | { kind: "text"; title: string; slides: TextSlide[] }
  | { kind: "countdown"; title: string; message: string; target: CountdownTarget }
  | { kind: "logo" }
  | { kind: "blank" }
  | { kind: "header"; title: string }
  | { kind: "announcement"; title: string; body: string; mediaId: number | null; layout: AnnouncementLayout };

export type ItemKind = ItemPayload["kind"];

export type BackgroundOverride =
  | { kind: "color"; color: string }
  | { kind: "gradient"; from: string; to: string }
  | { kind: "media"; mediaId: number };

export type TransitionOverride = { kind: "cut" } | { kind: "fade"; ms: number };

export interface ItemOverrides {
  theme?: string;
  background?: BackgroundOverride;
  transition?: TransitionOverride;
  operatorNotes?: string;
}

export interface ItemRecord {
  uid: string;
  payload: ItemPayload;
  overrides: ItemOverrides;
}
