import type { ReactNode } from "react";

export function SettingsPageLayout({ title, subtitle, children }: { title: string; subtitle?: string; children?: ReactNode }) {
  return (
    <div className="mx-auto max-w-3xl space-y-4 px-6 py-6">
      <header className="space-y-1">
        <h1 className="text-lg font-bold text-zinc-100">{title}</h1>
        {subtitle && <p className="text-[12px] text-zinc-400">{subtitle}</p>}
      </header>
      {children}
    </div>
  );
}
