// Client log lines as the host accepts them.

// The host keeps at most this many characters of a line.
export const MAX_LOG_CHARS = 2000;

// The first `limit` characters, never splitting a surrogate pair: the host refuses a message that
// is not well-formed text, so a lone surrogate (cut or not) becomes U+FFFD.
export function wellFormedPrefix(text: string, limit: number): string {
  let out = "";
  let count = 0;
  for (const char of text) {
    if (count++ === limit) break;
    const unit = char.charCodeAt(0);
    out += char.length === 1 && unit >= 0xd800 && unit <= 0xdfff ? "\ufffd" : char;
  }
  return out;
}
