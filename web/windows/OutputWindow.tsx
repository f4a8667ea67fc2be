// The output window: the live picture, full screen, from the frames the console broadcasts.
import { Component, useEffect, useState, type ReactNode } from "react";
import { flushSync } from "react-dom";
import { emit, listen } from "../shell";
import { blackFrame, LIVE_FRAME_EVENT, OUTPUT_READY_EVENT, readFrameMessage, type FrameMessage } from "../renderer/frame";
import { FrameCanvas } from "../renderer/FrameCanvas";
import { forwardClientLog } from "./ipc";

const RETRY_MS = 1000;
const LOG_INTERVAL_MS = 5000;

export function OutputWindow() {
  const [message, setMessage] = useState<FrameMessage>(() => ({ frame: blackFrame(), transitionMs: 0 }));

  useEffect(() => {
    let mounted = true;
    let stop: (() => void) | null = null;
    listen<unknown>(LIVE_FRAME_EVENT, (event) => {
      const next = readFrameMessage(event.payload);
      // Rendered at once, so the canvas has the frame for its very next animation frame.
      if (next) flushSync(() => setMessage(next));
    })
      .then((unlisten) => {
        if (!mounted) {
          unlisten();
          return;
        }
        stop = unlisten;
        // The console answers with its current frame.
        emit(OUTPUT_READY_EVENT).catch(() => {});
      })
      .catch((error) => forwardClientLog("error", `La ventana de salida no pudo escuchar los frames: ${String(error)}`));
    return () => {
      mounted = false;
      stop?.();
    };
  }, []);

  useEffect(() => {
    const previous = document.body.style.cursor;
    document.body.style.cursor = "none";
    return () => {
      document.body.style.cursor = previous;
    };
  }, []);

  return (
    <div className="flex h-screen w-screen items-center justify-center overflow-hidden bg-black">
      <div style={{ width: "min(100vw, calc(100vh * 16 / 9))", aspectRatio: "16 / 9" }}>
        <FrameCanvas frame={message.frame} transitionMs={message.transitionMs} className="h-full" label="Salida" onAir />
      </div>
    </div>
  );
}

function failureText(error: unknown): string {
  if (error instanceof Error) return `${error.message}\n${error.stack ?? ""}`;
  return `${String(error)}\n`;
}

interface BoundaryState {
  failed: boolean;
}

// A rendering failure turns the output black and the page is rendered again from scratch a second
// later; it then asks the console for the current frame once more. A failure that keeps coming
// back is logged at most once every 5 s.
export class OutputBoundary extends Component<{ children?: ReactNode }, BoundaryState> {
  state: BoundaryState = { failed: false };
  #retry: ReturnType<typeof setTimeout> | null = null;
  #lastLog = Number.NEGATIVE_INFINITY;

  static getDerivedStateFromError(): BoundaryState {
    return { failed: true };
  }

  componentDidCatch(error: unknown): void {
    const now = Date.now();
    if (now - this.#lastLog > LOG_INTERVAL_MS) {
      this.#lastLog = now;
      forwardClientLog("error", `La ventana de salida falló al renderizar: ${failureText(error)}`);
    }
    if (this.#retry) clearTimeout(this.#retry);
    this.#retry = setTimeout(() => {
      this.#retry = null;
      this.setState({ failed: false });
    }, RETRY_MS);
  }

  componentWillUnmount(): void {
    if (this.#retry) clearTimeout(this.#retry);
    this.#retry = null;
  }

  render(): ReactNode {
    if (this.state.failed) return <div data-testid="output-failed" className="h-screen w-screen bg-black" />;
    return this.props.children;
  }
}
