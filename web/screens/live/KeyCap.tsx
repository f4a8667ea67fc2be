import type { ReactNode } from "react";

// A small key label beside a button; "inverse" is white, for a button drawn in solid red.
export function KeyCap({ children, tone = "default" }: { children: ReactNode; tone?: "default" | "inverse" }) {
  const look = tone === "inverse" ? "border-white/60 text-[#fff]" : "border-white/15 bg-white/[0.04] text-zinc-400";
  return <kbd className={`rounded border px-1.5 py-px font-mono text-[10px] ${look}`}>{children}</kbd>;
}
