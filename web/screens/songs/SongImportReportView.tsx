// The figures of a finished song import, and the songs that were left out with their reasons.
import type { SongImportReport } from "../../console/songApi";

function Figure({ value, caption, tone }: { value: number; caption: string; tone: string }) {
  return (
    <div className="flex-1 text-center">
      <div className={`text-3xl font-bold ${tone}`}>{value}</div>
      <div className="text-xs text-zinc-500">{caption}</div>
    </div>
  );
}

export function SongImportReportView({ report }: { report: SongImportReport }) {
  const failed = report.failures.length;
  return (
    <div className="space-y-3">
      <div className="flex gap-3">
        <Figure value={report.imported} caption="Importadas" tone="text-tally-preview" />
        <Figure value={report.duplicates} caption="Duplicadas (omitidas)" tone="text-amber-400" />
        <Figure value={failed} caption="Con error" tone={failed > 0 ? "text-red-400" : "text-zinc-500"} />
      </div>
      {failed > 0 && (
        <ul aria-label="Canciones con error" className="max-h-48 overflow-y-auto rounded-lg border border-red-500/30 p-2 text-xs">
          {report.failures.map((failure, index) => (
            <li key={`${failure.title}-${index}`}>
              <span className="font-medium text-zinc-200">{failure.title}</span>{" "}
              <span className="text-red-400">— {failure.reason}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
