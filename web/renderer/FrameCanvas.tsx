// A frame on a canvas: the same component in every output window and console preview.
import { useEffect, useLayoutEffect, useRef, type ReactNode } from "react";
import type { Frame } from "./frame";
import { FrameCanvasLoop } from "./frameCanvasLoop";

export interface FrameCanvasProps {
  frame: Frame;
  // Crossfade from the picture shown before; 0 cuts.
  transitionMs?: number;
  className?: string;
  label?: string;
  // The canvas shows the live output: a video that comes on air starts from its beginning.
  onAir?: boolean;
  // Fallback content inside the canvas element, read by assistive technology.
  children?: ReactNode;
}

export function FrameCanvas({ frame, transitionMs = 0, className = "", label, onAir = false, children }: FrameCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const loopRef = useRef<FrameCanvasLoop | null>(null);
  const latest = useRef({ frame, transitionMs, onAir });
  latest.current = { frame, transitionMs, onAir };

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const loop = new FrameCanvasLoop(canvas, latest.current.frame);
    loop.onAir = latest.current.onAir;
    if (!loop.start()) return;
    loopRef.current = loop;
    const measure = () => loop.resize(canvas.clientWidth, canvas.clientHeight, window.devicePixelRatio);
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(canvas);
    return () => {
      observer?.disconnect();
      loop.stop();
      loopRef.current = null;
    };
  }, []);

  // A change of the transition time alone restarts nothing. The frame reaches the loop in the
  // same commit, so it is painted at the very next animation frame.
  useLayoutEffect(() => {
    const loop = loopRef.current;
    if (!loop) return;
    loop.onAir = latest.current.onAir;
    loop.show(frame, latest.current.transitionMs);
  }, [frame]);

  return (
    <canvas ref={canvasRef} role="img" aria-label={label} className={`block aspect-video w-full bg-black ${className}`}>
      {children}
    </canvas>
  );
}
