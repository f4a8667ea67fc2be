import { describe, expect, it } from "vitest";
import type { EditableSong, LyricBlock } from "../../console/songApi";
import { bpmDigits, emptyForm, formFromSong, formToInput, previewSlides, sameForm } from "./songForm";

const block = (kind: LyricBlock["kind"], number: number, ...lines: string[]): LyricBlock => ({ kind, number, lines });

describe("song form", () => {
  it("turns typed fields into the save input", () => {
    const input = formToInput({
      ...emptyForm,
      title: "  Cristo vive ",
      altTitle: "   ",
      authors: "Marcos Witt, Juan Pérez , ,, ",
      tags: " alabanza,,himno ",
      copyright: " © 1990 ",
      bpm: "120",
      lyrics: " [Coro]\nAleluya \n",
      verseOrder: ["c1", "x9"],
    });
    expect(input).toEqual({
      title: "Cristo vive",
      altTitle: null,
      authors: ["Marcos Witt", "Juan Pérez"],
      copyright: "© 1990",
      ccli: null,
      key: null,
      bpm: 120,
      tags: ["alabanza", "himno"],
      notes: null,
      lyrics: " [Coro]\nAleluya \n",
      verseOrder: ["c1", "x9"],
    });
  });

  it.each([
    ["12a5", "125"],
    ["1250", "125"],
    ["7125", "712"],
    ["", ""],
    ["abc", ""],
  ])("keeps the BPM typed as %j to %j", (typed, kept) => {
    expect(bpmDigits(typed)).toBe(kept);
    expect(formToInput({ ...emptyForm, bpm: kept }).bpm).toBe(kept === "" ? null : Number(kept));
  });

  it("reads a stored song into the form, and a form equal to its baseline is clean", () => {
    const song: EditableSong = {
      id: 3, title: "Sublime gracia", altTitle: null, author: "John Newton", copyright: null, ccli: "22025", key: "G", bpm: 72,
      tags: ["himno", "clásico"], notes: null, verseOrder: ["v1"], blocks: [], lyrics: "[Estrofa 1]\nSublime gracia",
    };
    const form = formFromSong(song);
    expect(form).toMatchObject({ authors: "John Newton", bpm: "72", tags: "himno, clásico", altTitle: "", ccli: "22025" });
    expect(sameForm(form, { ...form, verseOrder: ["v1"] })).toBe(true);
    expect(sameForm(form, { ...form, verseOrder: ["v1", "v1"] })).toBe(false);
    expect(sameForm(form, { ...form, title: "Sublime gracia " })).toBe(false);
  });

  it("previews the order reduced to existing sections, or the natural order", () => {
    const sections = [block("verse", 1, "uno", "---", "dos"), block("chorus", 1, "coro")];
    const labels = (order: string[]) => previewSlides(sections, order).map((slide) => slide.label);
    expect(labels([])).toEqual(["Estrofa 1 (1/2)", "Estrofa 1 (2/2)", "Coro 1"]);
    expect(labels(["c1", "v9", "c1"])).toEqual(["Coro 1", "Coro 1"]);
    expect(previewSlides(sections, [])[0].id.startsWith("song-preview-")).toBe(true);
  });
});
