// How service dates read in the list: "14 dic 2025", or "Sin fecha".
export function serviceDateLabel(date: string | null): string {
  if (!date) return "Sin fecha";
  const [year, month, day] = date.split("-").map(Number);
  const parts = new Intl.DateTimeFormat("es-MX", { day: "numeric", month: "short", year: "numeric" }).formatToParts(new Date(year, month - 1, day));
  // Some locale data writes the short month with a full stop ("dic."); the list shows it without.
  const part = (type: string) => parts.find((p) => p.type === type)?.value.replace(/\.$/, "") ?? "";
  return `${part("day")} ${part("month")} ${part("year")}`;
}
