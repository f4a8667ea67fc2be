// Which key presses were typed for a field, even when they reach the page after the field lost the
// focus. WebKit hands a busy page its key presses one at a time, and a mouse press does not wait
// behind them: a click on a button right after typing can move the focus before the last keys
// typed into the field arrive, and those keys then land on the button or on the page. A key's time
// stamp is when it was pressed, so a key pressed before the press that moved the focus was typed
// for the field. A field can also lose the focus with no event at all (removed or hidden while
// focused); keys that keep coming while nothing has the focus and nothing was clicked are taken as
// typing that goes on.

const FIELD_TAGS = new Set(["INPUT", "TEXTAREA", "SELECT"]);

// A pause this long, or a click, ends typing that goes on after a field lost the focus.
export const TYPING_PAUSE_MS = 1000;

// The longest a key can plausibly wait behind a busy page. Time stamps further apart than this come
// from different clocks and are not compared.
const LONGEST_WAIT_MS = 60_000;

export function isField(target: EventTarget | null): boolean {
  return FIELD_TAGS.has((target as { tagName?: string } | null)?.tagName ?? "");
}

function nothingFocused(target: EventTarget | null): boolean {
  const tag = (target as { tagName?: string } | null)?.tagName;
  return tag === undefined || tag === "BODY" || tag === "HTML";
}

export interface FieldTyping {
  // Listeners of the window: pointer presses and focus leaving, in the capture phase.
  pointerDown(event: Event): void;
  focusOut(event: Event): void;
  // Whether a key press belongs to a field: typed in one, or for one that has just lost the focus.
  keyDown(event: KeyboardEvent): boolean;
}

export function createFieldTyping(now: () => number = () => performance.now()): FieldTyping {
  // The press being handled now: a focus change during its dispatch is the click's doing.
  let pressing: number | null = null;
  // The press time until which keys belonged to the field that lost the focus last.
  let leftAt: number | null = null;
  // When a key typed for a field was handled last, or a field lost the focus without a click.
  let typingAt = Number.NEGATIVE_INFINITY;

  const pressedBefore = (key: number, moment: number) => key <= moment && moment - key < LONGEST_WAIT_MS;

  return {
    pointerDown(event) {
      const stamp = event.timeStamp;
      pressing = stamp;
      typingAt = Number.NEGATIVE_INFINITY;
      // The focus moves in the press's default action, in this same turn of the page.
      setTimeout(() => {
        if (pressing === stamp) pressing = null;
      });
    },
    focusOut(event) {
      if (!isField(event.target)) return;
      leftAt = pressing ?? event.timeStamp;
      if (pressing === null) typingAt = now();
    },
    keyDown(event) {
      if (isField(event.target) || (nothingFocused(event.target) && now() - typingAt < TYPING_PAUSE_MS)) {
        typingAt = now();
        return true;
      }
      // Keys overtaken by a click do not go on the typing: a key pressed after the click is the
      // operator's own.
      return leftAt !== null && pressedBefore(event.timeStamp, leftAt);
    },
  };
}
