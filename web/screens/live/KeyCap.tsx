import type { ReactNode } from "react";

export function KeyCap({ children }: { children: ReactNode }) {
  return (
    <kbd className="rounded border border-white/15 bg-white/[0.04] px-1.5 py-px font-mono text-[10px] text-zinc-400">{children}</kbd>
  );
}
