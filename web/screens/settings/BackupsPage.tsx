import { useState } from "react";
import { SettingsPageLayout } from "./SettingsPageLayout";
import type { PageStatus } from "./pageStatus";
import { SupportSection } from "./SupportSection";

// The page's busy flag and status line are shared by all its sections: while one works, the
// others are disabled. The backup sections join "Soporte" here.
export function BackupsPage() {
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<PageStatus | null>(null);
  return (
    <SettingsPageLayout title="Respaldos">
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
      <SupportSection busy={busy} setBusy={setBusy} setStatus={setStatus} />
    </SettingsPageLayout>
  );
}
