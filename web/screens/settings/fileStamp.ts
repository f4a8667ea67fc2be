const pad = (value: number) => String(value).padStart(2, "0");

// UTC "AAAAMMDD-HHMM", used in the default names of backups and log exports.
export function fileStamp(date: Date = new Date()): string {
  const day = `${date.getUTCFullYear()}${pad(date.getUTCMonth() + 1)}${pad(date.getUTCDate())}`;
  return `${day}-${pad(date.getUTCHours())}${pad(date.getUTCMinutes())}`;
}
