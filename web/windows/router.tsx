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

function viewFrom(load: Loader | undefined, name: string, wrapper?: string): LazyExoticComponent<ComponentType> {
  return lazy(async (): Promise<{ default: ComponentType }> => {
    if (!load) return { default: Empty };
    const module = await load();
    const View = module[name] as ComponentType;
    const Wrapper = wrapper ? (module[wrapper] as ComponentType<{ children?: ReactNode }>) : undefined;
    if (!Wrapper) return { default: View };
    return {
      default: () => (
        <Wrapper>
          <View />
        </Wrapper>
      ),
    };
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
