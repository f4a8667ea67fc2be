import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ScripturePassage, ScriptureRequest } from "../../console/bibleApi";
import { bibleStore } from "../../console/bibleStore";
import { liveStore } from "../../console/liveStore";
import { serviceStore } from "../../console/serviceStore";
import { resetShellMock } from "../../test/shellMock";
import { fakeServiceBackend } from "../services/fakeServiceBackend";
import { PassagePanel } from "./PassagePanel";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initialBible = bibleStore.getState();
const initialService = serviceStore.getState();
const verse = (v: number) => ({ book: 43, segments: [{ chapter: 3, verse: v, endChapter: 3, endVerse: v }] });
const passageFor = (request: ScriptureRequest): ScripturePassage => {
  const v = request.segments[0].verse;
  return {
    title: `Juan 3:${v}`,
    subtitle: request.secondary ? `${request.translation} / ${request.secondary}` : request.translation,
    slides: [{ label: `3:${v}`, lines: [`Versículo ${v}`, ...(request.secondary ? [`Verse ${v}`] : [])], reference: `Juan 3:${v}` }],
  };
};

// Builds wait until the test answers them, so replies can arrive in any order.
let builds: { request: ScriptureRequest; resolve(): void; reject(reason: unknown): void }[] = [];
let backend: ReturnType<typeof fakeServiceBackend>;
const finish = (at: number) => act(async () => builds[at].resolve());
const addButton = () => screen.getByRole("button", { name: "Agregar al servicio" });
const preview = () => screen.queryByRole("img", { name: "Vista previa" })?.textContent ?? null;

describe("PassagePanel", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetShellMock();
    localStorage.clear();
    builds = [];
    serviceStore.setState({ ...initialService }, true);
    liveStore.setState({ items: [], selectedItemId: null, preview: null, live: null });
    bibleStore.setState({ ...initialBible, translation: "RVR", mode: { kind: "verses", count: 2 } }, true);
    backend = fakeServiceBackend({
      extra: {
        build_scripture: ({ request }: Record<string, unknown>) =>
          new Promise((resolve, reject) => {
            const wanted = request as ScriptureRequest;
            builds.push({ request: wanted, resolve: () => resolve(passageFor(wanted)), reject });
          }),
      },
    });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("asks for a passage while there is none", () => {
    render(<PassagePanel />);
    expect(screen.getByRole("heading", { name: "Elige un pasaje" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Agregar al servicio" })).toBeNull();
  });

  it("builds only the last of several selections within 120 ms, and drops a late reply to older inputs", async () => {
    render(<PassagePanel />);
    act(() => bibleStore.getState().select(verse(16)));
    await act(() => vi.advanceTimersByTimeAsync(60));
    act(() => bibleStore.getState().select(verse(17)));
    await act(() => vi.advanceTimersByTimeAsync(119));
    expect(builds).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(builds.map((build) => build.request)).toEqual([{ translation: "RVR", secondary: null, book: 43, segments: verse(17).segments, mode: { kind: "verses", count: 2 } }]);
    expect(screen.getByRole("heading")).toHaveTextContent("…");
    expect(addButton()).toBeDisabled();

    // Two builds in flight: the one for the newer parallel choice wins whatever the order.
    act(() => bibleStore.getState().setSecondary("KJV"));
    await act(() => vi.advanceTimersByTimeAsync(120));
    await finish(1);
    expect(preview()).toBe("Versículo 17Verse 17");
    expect(screen.getByText("RVR / KJV · 1 diapositivas")).toBeInTheDocument();
    expect(screen.getByText(/se muestra bajo cada versículo/)).toHaveTextContent("Versión paralela: KJV se muestra bajo cada versículo.");
    await finish(0);
    expect(preview()).toBe("Versículo 17Verse 17");
  });

  it("shows a failed build instead of the preview and disables adding; the next change tries again", async () => {
    render(<PassagePanel />);
    act(() => bibleStore.getState().select(verse(16)));
    await act(() => vi.advanceTimersByTimeAsync(120));
    await act(async () => builds[0].reject("No hay versículos para esa referencia en RVR"));
    expect(screen.getByRole("alert")).toHaveTextContent("No hay versículos para esa referencia en RVR");
    expect(preview()).toBeNull();
    expect(addButton()).toBeDisabled();
    fireEvent.change(screen.getByRole("combobox", { name: "Versículos por diapositiva" }), { target: { value: "3" } });
    await act(() => vi.advanceTimersByTimeAsync(120));
    await finish(1);
    expect(builds[1].request.mode).toEqual({ kind: "verses", count: 3 });
    expect(screen.queryByRole("alert")).toBeNull();
    expect(addButton()).toBeEnabled();
  });

  it("starts each slicing mode from its default and keeps the mode in the store", () => {
    bibleStore.getState().select(verse(16));
    render(<PassagePanel />);
    const slider = () => screen.getByRole("slider", { name: "Máximo de caracteres por diapositiva" });
    expect(slider()).toBeDisabled();
    fireEvent.click(screen.getByRole("radio", { name: "Por longitud" }));
    expect(bibleStore.getState().mode).toEqual({ kind: "length", maxChars: 220 });
    fireEvent.change(slider(), { target: { value: "400" } });
    expect(screen.getByText("400 caracteres")).toBeInTheDocument();
    expect(screen.getByRole("combobox", { name: "Versículos por diapositiva" })).toBeDisabled();
    fireEvent.click(screen.getByRole("radio", { name: "Por versículos" }));
    expect(bibleStore.getState().mode).toEqual({ kind: "verses", count: 2 });
    fireEvent.click(screen.getByRole("radio", { name: "Por longitud" }));
    expect(bibleStore.getState().mode).toEqual({ kind: "length", maxChars: 220 });
    expect(JSON.parse(localStorage.getItem("orlenta.bible.prefs")!).mode).toEqual({ kind: "length", maxChars: 220 });
  });

  it("adds the passage to a new service when none is open, and the status fades after 4 s", async () => {
    render(<PassagePanel />);
    act(() => bibleStore.getState().select(verse(16)));
    await act(() => vi.advanceTimersByTimeAsync(120));
    await finish(0);
    await act(async () => fireEvent.click(addButton()));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole("status")).toHaveTextContent("«Juan 3:16» agregado al servicio (1 diap.)");
    expect(backend.calls("create_service")).toHaveLength(1);
    expect(serviceStore.getState().draft?.items.map((item) => item.payload)).toEqual([
      { kind: "scripture", translation: "RVR", secondary: null, book: 43, segments: verse(16).segments, mode: { kind: "verses", count: 2 } },
    ]);
    await act(() => vi.advanceTimersByTimeAsync(3999));
    expect(screen.getByRole("status")).not.toBeEmptyDOMElement();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByRole("status")).toBeEmptyDOMElement();
  });
});
