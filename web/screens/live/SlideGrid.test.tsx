import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { ResolvedItem } from "../../console/itemResolver";
import { liveStore } from "../../console/liveStore";
import { SlideGrid } from "./SlideGrid";

function show(item: ResolvedItem) {
  liveStore.setState({ items: [item], selectedItemId: item.id, preview: null });
  render(<SlideGrid />);
}

describe("SlideGrid", () => {
  afterEach(cleanup);

  it("shows the selected item's slides by label and joined lines, with its note", () => {
    show({
      id: "a",
      kind: "song",
      title: "Cristo vive",
      subtitle: "Marcos Witt",
      notes: "Todos de pie",
      slides: [{ id: "s0", kind: "verse", label: "Estrofa 1", lines: ["Uno", "Dos"] }],
    });
    expect(screen.getByRole("heading", { name: "Cristo vive" })).toBeInTheDocument();
    expect(screen.getByText("Uno / Dos")).toBeInTheDocument();
    expect(screen.getByText("Nota:").parentElement).toHaveTextContent("Nota: Todos de pie");
  });

  it.each([
    [{ warning: "La canción ya no está en la biblioteca." }, "La canción ya no está en la biblioteca."],
    [{}, "Este elemento no tiene diapositivas."],
  ])("an item without slides shows %j", (extra, text) => {
    show({ id: "h", kind: "header", title: "Alabanza", slides: [], ...extra });
    expect(screen.getByText(text)).toBeInTheDocument();
  });
});
