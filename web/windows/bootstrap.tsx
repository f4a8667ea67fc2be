import { StrictMode, Suspense, type ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { initAppearance, lockDarkPalette } from "./appearance";
import { setRenderLog } from "../renderer/log";
import { installErrorHooks } from "./errorHooks";
import { forwardClientLog } from "./ipc";
import { loadView, viewFor, windowKind, type WindowKind } from "./router";
import { ViewErrorBoundary } from "./ViewErrorBoundary";

function forceDarkPalette(kind: WindowKind): void {
  if (kind !== "splash" && kind !== "identify" && kind !== "about") return;
  lockDarkPalette();
  const background = kind === "about" ? "#0B0B0B" : "transparent";
  document.documentElement.style.background = background;
  document.body.style.background = background;
}

export function bootstrap(): void {
  initAppearance();
  const kind = windowKind();
  forceDarkPalette(kind);
  installErrorHooks(kind);
  setRenderLog((message) => forwardClientLog("error", message));
  const mount = document.getElementById("root");
  if (!mount) throw new Error("#root no encontrado");
  const root = createRoot(mount);
  const show = (View: ComponentType) => {
    const view =
      kind === "main" ? (
        <ViewErrorBoundary>
          <View />
        </ViewErrorBoundary>
      ) : (
        <View />
      );
    root.render(
      <StrictMode>
        <Suspense fallback={null}>{view}</Suspense>
      </StrictMode>,
    );
  };
  loadView(kind).then(show, () => show(viewFor(kind)));
}
