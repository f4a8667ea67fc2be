import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ResolvedItem } from "../../console/itemResolver";
import { initialLiveData, liveStore } from "../../console/liveStore";
import { SlideGrid } from "./SlideGrid";

const song: ResolvedItem = {
  id: "a",
  kind: "song",
  title: "Cristo vive",
  subtitle: "Marcos Witt",
  slides: [
    { id: "s0", kind: "verse", label: "Estrofa 1", lines: ["Uno", "Dos"] },
    { id: "s1", kind: "chorus", label: "Coro", lines: ["Aleluya"] },
  ],
};

function show(item: ResolvedItem | null) {
  liveStore.getState().syncItems(item ? [item] : [], { reset: true });
  render(<SlideGrid item={item} />);
}

const card = (name: string) => screen.getByRole("button", { name });

describe("SlideGrid", () => {
  beforeEach(() => liveStore.setState(initialLiveData()));
  afterEach(cleanup);

  it("shows the item's slides by label and joined lines, with the click hints", () => {
    show(song);
    expect(screen.getByRole("heading", { name: "Cristo vive" })).toBeInTheDocument();
    expect(screen.getByText("Marcos Witt")).toBeInTheDocument();
    expect(screen.getByText("Uno / Dos")).toBeInTheDocument();
    expect(card("Coro (2)")).toHaveTextContent("Coro2");
  });

  it.each([
    [{ warning: "La canción ya no está en la biblioteca." }, "La canción ya no está en la biblioteca."],
    [{}, "Este elemento no tiene diapositivas."],
  ])("an item without slides shows %j", (extra, text) => {
    show({ id: "h", kind: "header", title: "Alabanza", slides: [], ...extra });
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("an image or video card shows its thumbnail; a video without one a play mark and no player of its own", () => {
    const media = (id: string, kind: "image" | "video", thumbnail?: string) => ({
      id,
      kind,
      label: id,
      lines: [],
      media: { kind, src: `asset://localhost/${id}`, fit: "cover" as const },
      ...(thumbnail ? { thumbnail } : {}),
    });
    show({ id: "m", kind: "image", title: "Medios", slides: [media("foto", "image", "asset://localhost/foto-thumb"), media("clip", "video")] });
    expect(card("foto (1)").querySelector("img")).toHaveAttribute("src", "asset://localhost/foto-thumb");
    expect(card("clip (2)").querySelector("video")).toBeNull();
    expect(card("clip (2)")).toHaveTextContent("▶");
  });

  it("a card's face keeps its own colours, which the light palette does not turn around", () => {
    show(song);
    const face = screen.getByText("Uno / Dos");
    const classes = [...face.classList, ...face.parentElement!.classList];
    expect(classes.filter((name) => /(zinc|white|black)/.test(name))).toEqual([]);
  });

  it("without an item shows the placeholder", () => {
    show(null);
    expect(screen.getByText("Selecciona un elemento del servicio o busca una canción (Ctrl K)")).toBeInTheDocument();
  });

  it("cues on a click, puts live on a double click, and marks live over preview", async () => {
    show(song);
    expect(card("Estrofa 1 (1)")).toHaveAttribute("data-state", "preview");
    await userEvent.click(card("Coro (2)"));
    expect(liveStore.getState().preview).toEqual({ itemId: "a", index: 1 });
    expect(card("Coro (2)")).toHaveClass("border-tally-preview");
    await userEvent.dblClick(card("Estrofa 1 (1)"));
    expect(liveStore.getState().live).toEqual({ itemId: "a", index: 0 });
    expect(card("Estrofa 1 (1)")).toHaveTextContent("Live");
    // Live and preview on one slide: red wins.
    liveStore.getState().cue({ itemId: "a", index: 0 });
    await screen.findByRole("button", { name: "Estrofa 1 (1)" });
    expect(card("Estrofa 1 (1)")).toHaveClass("border-tally-live");
    // The marks follow the positions while the text is cleared.
    liveStore.getState().clearLayer("text");
    expect(card("Estrofa 1 (1)")).toHaveAttribute("data-state", "live");
  });
});
