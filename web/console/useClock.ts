import { useEffect, useState } from "react";

const clockFormat = new Intl.DateTimeFormat("es-MX", { hour: "2-digit", minute: "2-digit", second: "2-digit" });

export function formatClock(date: Date): string {
  return clockFormat.format(date);
}

export function useClock(): string {
  const [now, setNow] = useState(() => formatClock(new Date()));
  useEffect(() => {
    const timer = setInterval(() => setNow(formatClock(new Date())), 1000);
    return () => clearInterval(timer);
  }, []);
  return now;
}
