// A captioned monitor box: the Preview (green) or the Live (red) picture of the live view.
import type { ReactNode } from "react";

interface Props {
  tone: "preview" | "live";
  title: string;
  caption: string;
  children: ReactNode;
  active?: boolean;
}

function dotClass(tone: Props["tone"], active: boolean): string {
  if (tone === "preview") return "bg-tally-preview";
  return active ? "animate-tally bg-tally-live" : "bg-tally-live/40";
}

function borderClass(tone: Props["tone"], active: boolean): string {
  if (tone === "preview") return "border-tally-preview/50 ring-1 ring-tally-preview/20";
  return active ? "border-tally-live/70 shadow-[0_0_24px_#ef444459]" : "border-tally-live/25";
}

export function MonitorFrame({ tone, title, caption, children, active = true }: Props) {
  const color = tone === "preview" ? "text-tally-preview" : "text-tally-live";
  return (
    <section aria-label={title} className="flex min-w-0 flex-1 flex-col gap-1.5" data-active={tone === "live" ? String(active) : undefined}>
      <div className="flex items-center gap-2 text-[10px] font-bold uppercase tracking-[0.16em]">
        <span className={`h-1.5 w-1.5 shrink-0 rounded-full ${dotClass(tone, active)}`} />
        <span className={color}>{title}</span>
        <span className="ml-auto min-w-0 truncate font-medium normal-case tracking-normal text-zinc-400" data-testid={`${tone}-caption`}>
          {caption}
        </span>
      </div>
      <div className={`aspect-video w-full max-w-[64vh] overflow-hidden rounded-lg border-2 bg-black ${borderClass(tone, active)}`}>
        {children}
      </div>
    </section>
  );
}
