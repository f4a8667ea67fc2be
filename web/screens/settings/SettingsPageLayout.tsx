import type { ReactNode } from "react";

// A settings page: a centred column with the title, an optional line under it and optional
// actions at the right of the header.
export function SettingsPageLayout({
  title,
  subtitle,
  actions,
  children,
}: {
  title: string;
  subtitle?: string;
  actions?: ReactNode;
  children?: ReactNode;
}) {
  return (
    <div className="mx-auto max-w-3xl space-y-4 px-6 py-6">
      <header className="flex items-start justify-between gap-4">
        <div className="space-y-1">
          <h1 className="text-lg font-bold text-zinc-100">{title}</h1>
          {subtitle && <p className="text-[12px] text-zinc-400">{subtitle}</p>}
        </div>
        {actions}
      </header>
      {children}
    </div>
  );
}
