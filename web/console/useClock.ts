import { useEffect, useRef } from "react";

const clockFormat = new Intl.DateTimeFormat("es-MX", { hour: "2-digit", minute: "2-digit", second: "2-digit" });

export function formatClock(date: Date): string {
  return clockFormat.format(date);
}

// Renews the time in the returned element's text at each turn of the second. It writes the text
// node itself, so nothing else re-renders and the repaint stays within the clock.
export function useClock() {
  const ref = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const tick = () => {
      const text = ref.current?.firstChild;
      if (text) text.nodeValue = formatClock(new Date());
      timer = setTimeout(tick, 1000 - (Date.now() % 1000));
    };
    tick();
    return () => clearTimeout(timer);
  }, []);
  return ref;
}
