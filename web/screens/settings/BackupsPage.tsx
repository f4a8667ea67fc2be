import { useState } from "react";
import { BackupSections } from "./BackupSections";
import { SettingsPageLayout } from "./SettingsPageLayout";
import type { PageStatus } from "./pageStatus";
import { SupportSection } from "./SupportSection";

// The page's busy flag and status line are shared by all its sections: while one works, the
// others are disabled.
export function BackupsPage() {
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<PageStatus | null>(null);
  return (
    <SettingsPageLayout
      title="Respaldos"
      subtitle="Un solo archivo con todo: canciones, Biblias, servicios, temas, medios y el logo de la iglesia. Guárdalo en una memoria USB o en la nube."
    >
      {status &&
        (status.tone === "ok" ? (
          <p role="status" className="text-[12px] text-tally-preview">
            {status.text}
          </p>
        ) : (
          <p role="alert" className="text-[12px] text-red-400">
            {status.text}
          </p>
        ))}
      <BackupSections busy={busy} setBusy={setBusy} setStatus={setStatus} />
      <SupportSection busy={busy} setBusy={setBusy} setStatus={setStatus} />
    </SettingsPageLayout>
  );
}
