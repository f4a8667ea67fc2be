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
  // Fallback content inside the canvas element, read by assistive technology.
  children?: ReactNode;
}

export function FrameCanvas({ frame, transitionMs = 0, className = "", label, children }: FrameCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const loopRef = useRef<FrameCanvasLoop | null>(null);
  const latest = useRef({ frame, transitionMs });
  latest.current = { frame, transitionMs };

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const loop = new FrameCanvasLoop(canvas, latest.current.frame);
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
    loopRef.current?.show(frame, latest.current.transitionMs);
  }, [frame]);

  return (
    <canvas ref={canvasRef} role="img" aria-label={label} className={`block aspect-video w-full bg-black ${className}`}>
      {children}
    </canvas>
  );
}
