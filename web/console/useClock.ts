import { useEffect, useState } from "react";

const clockFormat = new Intl.DateTimeFormat("es-MX", { hour: "2-digit", minute: "2-digit" });

export function formatClock(date: Date): string {
  return clockFormat.format(date);
}

// The clock shows hours and minutes and renews once, at the turn of each minute: a console at rest
// repaints nothing in between.
export function useClock(): string {
  const [now, setNow] = useState(() => formatClock(new Date()));
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const next = () => {
      timer = setTimeout(() => {
        setNow(formatClock(new Date()));
        next();
      }, 60_000 - (Date.now() % 60_000));
    };
    next();
    return () => clearTimeout(timer);
  }, []);
  return now;
}
