// Where the renderer's failures go. The renderer talks to no host: the window's start-up hands
// it a sink (the client log); until then lines go to the console.
type RenderLogSink = (message: string) => void;

let sink: RenderLogSink = (message) => console.error(message);

export function setRenderLog(next: RenderLogSink): void {
  sink = next;
}

export function renderLog(message: string): void {
  try {
    sink(message);
  } catch {
    // Logging never fails the painting.
  }
}

// The message, a line break and the stack (empty without one), or the thrown value as text.
export function describeError(error: unknown): string {
  if (error instanceof Error) return `${error.message}\n${error.stack ?? ""}`;
  return String(error);
}

// At most one line per interval; the first is always written.
export class ThrottledLog {
  #last = Number.NEGATIVE_INFINITY;
  constructor(private readonly intervalMs: number, private readonly clock: () => number = () => Date.now()) {}

  write(message: string): boolean {
    const now = this.clock();
    if (now - this.#last <= this.intervalMs) return false;
    this.#last = now;
    renderLog(message);
    return true;
  }
}
