export const inputClass =
  "w-full rounded-lg border border-white/10 bg-white/[0.03] px-3 py-2 text-[13px] text-zinc-100 outline-none placeholder:text-zinc-600 focus:border-orl-gold/50";
export const primaryButtonClass =
  "rounded-lg bg-orl-gold px-4 py-1.5 text-xs font-bold text-orl-ink transition hover:bg-[#E6C18F] disabled:opacity-30";
export const secondaryButtonClass =
  "rounded-lg border border-white/10 px-3 py-1.5 text-xs text-zinc-300 transition hover:border-orl-gold/40 hover:text-orl-gold disabled:opacity-30";
export const dangerButtonClass =
  "rounded-lg border border-red-500/30 px-3 py-1.5 text-xs text-red-400 transition hover:bg-red-500/10 disabled:opacity-30";
