import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { LyricBlock } from "../../console/songApi";
import { movedEntry } from "./verseOrder";
import { VerseOrderEditor } from "./VerseOrderEditor";

const block = (kind: LyricBlock["kind"], number: number): LyricBlock => ({ kind, number, lines: ["x"] });
const sections = [block("intro", 1), block("chorus", 1), block("bridge", 1)];

let stored: string[][] = [];
function Harness({ blocks = sections, initial = [] as string[] }) {
  const [order, setOrder] = useState(initial);
  return (
    <VerseOrderEditor
      blocks={blocks}
      order={order}
      onChange={(next) => {
        stored.push(next);
        setOrder(next);
      }}
    />
  );
}

const chips = () =>
  within(screen.getByRole("list", { name: "Orden de proyección" }))
    .queryAllByRole("listitem")
    .map((chip) => chip.firstChild?.textContent);

describe("VerseOrderEditor", () => {
  afterEach(() => {
    cleanup();
    stored = [];
  });

  it("adds, removes and resets chips", () => {
    render(<Harness />);
    expect(chips()).toEqual(["i1", "c1", "b1"]);
    expect(screen.queryByText("Restablecer orden natural")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Quitar c1 del orden" }));
    expect(stored.at(-1)).toEqual(["i1", "b1"]);
    fireEvent.click(screen.getByRole("button", { name: "+ c1" }));
    fireEvent.click(screen.getByRole("button", { name: "+ c1" }));
    expect(chips()).toEqual(["i1", "b1", "c1", "c1"]);
    expect(screen.getAllByRole("listitem")[2]).toHaveAttribute("title", "Coro 1 · arrastra para mover");
    fireEvent.click(screen.getByText("Restablecer orden natural"));
    expect(stored.at(-1)).toEqual([]);
    expect(chips()).toEqual(["i1", "c1", "b1"]);
  });

  it("removing every chip ends in the empty order, which shows the natural order", () => {
    render(<Harness />);
    for (const code of ["i1", "c1", "b1"]) fireEvent.click(screen.getByRole("button", { name: `Quitar ${code} del orden` }));
    expect(stored.at(-1)).toEqual([]);
    expect(chips()).toEqual(["i1", "c1", "b1"]);
  });

  it.each([
    [0, 2, ["b", "c", "a", "d"]],
    [3, 1, ["a", "d", "b", "c"]],
    [1, 1, ["a", "b", "c", "d"]],
  ])("moves entry %i onto %i", (from, to, expected) => {
    expect(movedEntry(["a", "b", "c", "d"], from, to)).toEqual(expected);
  });

  it("drags a chip onto another and ignores a drop on itself", () => {
    render(<Harness blocks={[...sections, block("ending", 1)]} />);
    const items = () => screen.getAllByRole("listitem");
    fireEvent.dragStart(items()[0]);
    fireEvent.dragOver(items()[2]);
    expect(items()[2].className).toContain("border-orl-gold");
    fireEvent.drop(items()[2]);
    expect(chips()).toEqual(["c1", "b1", "i1", "e1"]);
    fireEvent.dragStart(items()[1]);
    fireEvent.drop(items()[1]);
    fireEvent.drop(items()[0]);
    expect(stored).toHaveLength(1);
  });

  it("drops stored codes that name no section and explains an empty editor", () => {
    render(<Harness blocks={[block("chorus", 1), block("bridge", 1)]} initial={["c1", "b1", "c2"]} />);
    expect(chips()).toEqual(["c1", "b1"]);
    fireEvent.click(screen.getByRole("button", { name: "+ c1" }));
    expect(stored.at(-1)).toEqual(["c1", "b1", "c1"]);
    cleanup();
    render(<Harness blocks={[]} />);
    expect(screen.getByText("El orden aparece cuando la letra tiene secciones.")).toBeInTheDocument();
    cleanup();
    render(<Harness blocks={[block("chorus", 1)]} initial={["v7"]} />);
    expect(screen.getByText("Vacío: agrega secciones abajo.")).toBeInTheDocument();
  });
});
