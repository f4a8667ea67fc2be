// Adds from a dialog run one after another, and a key already on its way is not sent again.
// A double click thus adds once, and two quick adds with no service open go into the one
// service that the first of them creates.
import { useCallback, useReducer, useRef } from "react";

export interface AddQueue {
  add<T>(key: string, action: () => Promise<T>): Promise<T | undefined>;
  pending(key: string): boolean;
}

export function useAddQueue(): AddQueue {
  const keys = useRef(new Set<string>());
  const tail = useRef<Promise<unknown>>(Promise.resolve());
  const [, changed] = useReducer((n: number) => n + 1, 0);
  const add = useCallback(<T,>(key: string, action: () => Promise<T>): Promise<T | undefined> => {
    if (keys.current.has(key)) return Promise.resolve(undefined);
    keys.current.add(key);
    changed();
    const run = tail.current.then(action).finally(() => {
      keys.current.delete(key);
      changed();
    });
    tail.current = run.catch(() => {});
    return run;
  }, []);
  const pending = useCallback((key: string) => keys.current.has(key), []);
  return { add, pending };
}
