import { act, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetShellMock } from "../test/shellMock";
import { loadView, viewFor, viewTable, windowKind } from "./router";

vi.mock("../shell", () => import("../test/shellMock"));

describe("windowKind", () => {
  it.each([
    ["?window=splash", "splash"],
    ["?window=output", "output"],
    ["?window=identify&n=2", "identify"],
    ["?window=about", "about"],
    ["?window=main", "main"],
    ["", "main"],
    ["?window=settings", "main"],
    ["?window=Splash", "main"],
  ])("%s gives %s", (search, kind) => {
    expect(windowKind(search)).toBe(kind);
  });
});

describe("view table", () => {
  it("names one module and view per kind", () => {
    expect(Object.fromEntries(Object.entries(viewTable).map(([kind, entry]) => [kind, entry.view]))).toEqual({
      splash: "Splashscreen",
      main: "LiveMasterConsole",
      output: "OutputWindow",
      identify: "IdentifyWindow",
      about: "AboutWindow",
    });
    expect(viewTable.output.wrapper).toBe("OutputBoundary");
    expect(new Set(Object.values(viewTable).map((entry) => entry.module)).size).toBe(5);
  });

  it.each([
    ["splash", "Presentation Engine"],
    ["about", "Buscar actualizaciones"],
  ] as const)("loads the %s view on first use and reuses it", async (kind, text) => {
    resetShellMock();
    expect(viewFor(kind)).toBe(viewFor(kind));
    const View = viewFor(kind);
    await act(async () => {
      render(
        <Suspense fallback={null}>
          <View />
        </Suspense>,
      );
    });
    expect(await screen.findByText(text)).toBeInTheDocument();
  });
});

describe("loadView", () => {
  it.each([
    ["splash", "Presentation Engine"],
    ["about", "Buscar actualizaciones"],
  ] as const)("gives the %s view itself, which renders without waiting in a fallback", async (kind, text) => {
    resetShellMock();
    const View = await loadView(kind);
    await act(async () => {
      render(<View />);
    });
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("gives an empty view for a window whose module is not there", async () => {
    // Every window has its module by now: take one away for the test.
    const { load } = viewTable.identify;
    viewTable.identify.load = undefined;
    try {
      const View = await loadView("identify");
      const { container } = render(<View />);
      expect(container).toBeEmptyDOMElement();
    } finally {
      viewTable.identify.load = load;
    }
  });
});

describe("bootstrap", () => {
  beforeEach(() => {
    vi.resetModules();
    localStorage.clear();
    document.documentElement.className = "dark";
    document.documentElement.removeAttribute("data-theme");
    document.documentElement.removeAttribute("style");
    document.body.removeAttribute("style");
    document.body.innerHTML = '<div id="root"></div>';
  });
  afterEach(() => {
    document.body.innerHTML = "";
    window.history.replaceState(null, "", "/");
  });

  async function boot(search: string) {
    window.history.replaceState(null, "", `/index.html${search}`);
    const { bootstrap } = await import("./bootstrap");
    await act(async () => bootstrap());
    // The view's module loads lazily; let it land inside the test rather than after its end.
    await act(async () => void (await viewTable[windowKind()].load?.()));
  }

  it.each([
    ["?window=about", "dark", "rgb(11, 11, 11)"],
    ["?window=identify", "dark", "transparent"],
    ["?window=splash", "dark", "transparent"],
    ["?window=output", "light", ""],
    ["", "light", ""],
  ])("with a stored light mode, %s shows the %s palette", async (search, palette, background) => {
    localStorage.setItem("orlenta.appearance", "light");
    await boot(search);
    expect(document.documentElement.getAttribute("data-theme")).toBe(palette);
    expect(document.body.style.background).toBe(background);
  });

  it("stops with #root no encontrado when the mount point is missing", async () => {
    document.body.innerHTML = "";
    window.history.replaceState(null, "", "/index.html?window=identify");
    const { bootstrap } = await import("./bootstrap");
    expect(() => bootstrap()).toThrow("#root no encontrado");
  });
});
