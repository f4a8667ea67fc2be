import { saveStatusText, serviceStore } from "../../console/serviceStore";

export function SaveStatusBadge() {
  const open = serviceStore((state) => state.serviceId !== null);
  const status = serviceStore((state) => state.saveStatus);
  const error = serviceStore((state) => state.saveError);
  if (!open) return null;
  const tone = status === "error" ? "text-red-400" : status === "saved" ? "text-tally-preview/70" : "text-zinc-500";
  return (
    <p role="status" aria-live="polite" title={error ?? undefined} className={`text-[10px] ${tone}`}>
      {saveStatusText[status] || "\u00a0"}
    </p>
  );
}
