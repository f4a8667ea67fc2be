import type { ReactNode } from "react";

interface Props {
  active: boolean;
  onClick(): void;
  children: ReactNode;
}

export function FilterChip({ active, onClick, children }: Props) {
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={onClick}
      className={`rounded-full border px-2.5 py-0.5 text-[11px] transition ${
        active ? "border-orl-gold/60 bg-orl-gold/15 text-orl-gold" : "border-white/10 text-zinc-400 hover:text-zinc-200"
      }`}
    >
      {children}
    </button>
  );
}
