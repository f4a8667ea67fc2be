import type { ReactNode } from "react";

export function SettingsSection({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <section className="space-y-2.5 rounded-xl border border-white/10 bg-white/[0.02] p-3">
      <h3 className="text-[10px] font-bold uppercase tracking-[0.2em] text-orl-gold/80">{title}</h3>
      {children}
    </section>
  );
}
