import { useEffect, useId, useRef, type MouseEvent, type ReactNode, type RefObject } from "react";

interface Props {
  title: string;
  onClose: () => void;
  wide?: boolean;
  full?: boolean;
  children?: ReactNode;
}

// Open frames. One capture listener serves them all, so Escape closes only the topmost dialog and
// never reaches the console's key handler. The topmost is the last in document order: a dialog
// opened from another one is nested in it or follows it.
interface OpenFrame {
  element: RefObject<HTMLDivElement | null>;
  close(): void;
}

const openFrames = new Set<OpenFrame>();

function topmostFrame(): OpenFrame | undefined {
  let top: OpenFrame | undefined;
  for (const frame of openFrames) {
    const element = frame.element.current;
    if (!element) continue;
    const topElement = top?.element.current;
    if (!topElement || topElement.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING) top = frame;
  }
  return top;
}

function onEscape(event: KeyboardEvent): void {
  if (event.key !== "Escape") return;
  const top = topmostFrame();
  if (!top) return;
  event.stopPropagation();
  top.close();
}

function useEscapeToClose(element: RefObject<HTMLDivElement | null>, onClose: () => void): void {
  const latest = useRef(onClose);
  latest.current = onClose;
  useEffect(() => {
    const frame: OpenFrame = { element, close: () => latest.current() };
    openFrames.add(frame);
    if (openFrames.size === 1) window.addEventListener("keydown", onEscape, true);
    return () => {
      openFrames.delete(frame);
      if (openFrames.size === 0) window.removeEventListener("keydown", onEscape, true);
    };
  }, [element]);
}

function dialogSizeClass(wide: boolean, full: boolean): string {
  if (full) return "h-[88vh] max-w-6xl";
  return wide ? "max-h-[88vh] max-w-3xl" : "max-h-[88vh] max-w-xl";
}

export function ModalFrame({ title, onClose, wide = false, full = false, children }: Props) {
  const backdrop = useRef<HTMLDivElement>(null);
  useEscapeToClose(backdrop, onClose);
  const titleId = useId();
  const onBackdropPress = (event: MouseEvent) => {
    if (event.target === event.currentTarget) onClose();
  };
  return (
    <div ref={backdrop} className="fixed inset-0 z-50 grid place-items-center bg-black/70 p-4" onMouseDown={onBackdropPress}>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className={`glass flex w-full flex-col rounded-2xl shadow-2xl shadow-black/70 ${dialogSizeClass(wide, full)}`}
      >
        <div className="flex items-center justify-between border-b border-white/10 px-5 py-3">
          <h2 id={titleId} className="text-sm font-bold text-zinc-100">
            {title}
          </h2>
          <button type="button" aria-label="Cerrar" className="text-zinc-500 hover:text-zinc-200" onClick={onClose}>
            ✕
          </button>
        </div>
        <div className={`min-h-0 flex-1 ${full ? "overflow-hidden" : "overflow-y-auto p-5"}`}>{children}</div>
      </div>
    </div>
  );
}
