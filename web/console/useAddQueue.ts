// Adds and creations run one after another, and a key already on its way is not sent again.
// Two quick adds with no service open thus go into the one service that the first of them
// creates. A double click makes one press: its second click repeats the first, even when the
// first call has already answered.
import { useCallback, useReducer, useRef } from "react";

export interface AddQueue {
  add<T>(key: string, action: () => Promise<T>): Promise<T | undefined>;
  pending(key: string): boolean;
  // A button's click handler for `add`; the action reports its own failures.
  press(key: string, action: () => Promise<unknown>): (event: { detail: number }) => void;
}

// The second (or third) click of a multiple click; a key press on a button has detail 0.
export const isRepeatClick = (event: { detail: number }) => event.detail > 1;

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
  const press = useCallback(
    (key: string, action: () => Promise<unknown>) => (event: { detail: number }) => {
      if (!isRepeatClick(event)) void add(key, action);
    },
    [add],
  );
  return { add, pending, press };
}
