// A short message of the services screen, shown in place and cleared after a while.
import { useCallback, useEffect, useRef, useState } from "react";

export interface Notice {
  tone: "ok" | "error";
  text: string;
}

export const NOTICE_MS = 8000;

export function useNotice(): [Notice | null, (notice: Notice) => void] {
  const [notice, setNotice] = useState<Notice | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const show = useCallback((next: Notice) => {
    if (timer.current !== null) clearTimeout(timer.current);
    setNotice(next);
    timer.current = setTimeout(() => {
      timer.current = null;
      setNotice(null);
    }, NOTICE_MS);
  }, []);
  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);
  return [notice, show];
}

export const errorNotice = (text: string): Notice => ({ tone: "error", text });
