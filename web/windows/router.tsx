// Which view a window shows, from the `window` query parameter. Each view is its own module,
// loaded the first time it is needed.
import { lazy, type ComponentType, type LazyExoticComponent, type ReactNode } from "react";

export type WindowKind = "splash" | "main" | "output" | "identify" | "about";

export function windowKind(search: string = window.location.search): WindowKind {
  const param = new URLSearchParams(search).get("window");
  switch (param) {
    case "splash":
    case "output":
    case "identify":
    case "about":
      return param;
    default:
      return "main";
  }
}

type ViewModule = Record<string, unknown>;
type Loader = () => Promise<ViewModule>;

function Empty(): null {
  return null;
}

function componentFrom(module: ViewModule, name: string, wrapper?: string): ComponentType {
  const View = module[name] as ComponentType;
  const Wrapper = wrapper ? (module[wrapper] as ComponentType<{ children?: ReactNode }>) : undefined;
  if (!Wrapper) return View;
  return () => (
    <Wrapper>
      <View />
    </Wrapper>
  );
}

function viewFrom(load: Loader | undefined, name: string, wrapper?: string): LazyExoticComponent<ComponentType> {
  return lazy(async (): Promise<{ default: ComponentType }> => {
    if (!load) return { default: Empty };
    return { default: componentFrom(await load(), name, wrapper) };
  });
}

export interface ViewEntry {
  module: string;
  load: Loader | undefined;
  view: string;
  wrapper?: string;
}

export const viewTable: Record<WindowKind, ViewEntry> = {
  splash: { module: "./Splashscreen.tsx", load: () => import("./Splashscreen"), view: "Splashscreen" },
  main: { module: "../console/LiveMasterConsole.tsx", load: () => import("../console/LiveMasterConsole"), view: "LiveMasterConsole" },
  output: { module: "./OutputWindow.tsx", load: () => import("./OutputWindow"), view: "OutputWindow", wrapper: "OutputBoundary" },
  identify: { module: "./IdentifyWindow.tsx", load: () => import("./IdentifyWindow"), view: "IdentifyWindow" },
  about: { module: "./AboutWindow.tsx", load: () => import("./AboutWindow"), view: "AboutWindow" },
};

const cache = new Map<WindowKind, LazyExoticComponent<ComponentType>>();

export function viewFor(kind: WindowKind): LazyExoticComponent<ComponentType> {
  let view = cache.get(kind);
  if (!view) {
    const entry = viewTable[kind];
    view = viewFrom(entry.load, entry.view, entry.wrapper);
    cache.set(kind, view);
  }
  return view;
}

// The view itself, once its module has arrived: what a window renders first. A lazy view would
// commit the empty fallback first, and React holds back the content that replaces a fallback for
// a while (about 300 ms), which the splash cannot spare.
export async function loadView(kind: WindowKind): Promise<ComponentType> {
  const entry = viewTable[kind];
  if (!entry.load) return Empty;
  return componentFrom(await entry.load(), entry.view, entry.wrapper);
}
