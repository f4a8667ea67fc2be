// A small key label beside a button.
export function KeyCap({ text, tone = "default" }: { text: string; tone?: "default" | "inverse" }) {
  const look = tone === "inverse" ? "border-white/60 text-[#fff]" : "border-white/10 bg-white/[0.04] text-zinc-500";
  return <kbd className={`rounded border px-1 py-px font-mono text-[9px] leading-none ${look}`}>{text}</kbd>;
}
