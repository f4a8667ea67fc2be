// A full-text snippet whose matched words arrive between square brackets.
export function snippetParts(text: string): { text: string; mark: boolean }[] {
  const parts: { text: string; mark: boolean }[] = [];
  const pattern = /\[([^\]]*)\]/g;
  let at = 0;
  for (const match of text.matchAll(pattern)) {
    if (match.index > at) parts.push({ text: text.slice(at, match.index), mark: false });
    parts.push({ text: match[1], mark: true });
    at = match.index + match[0].length;
  }
  if (at < text.length) parts.push({ text: text.slice(at), mark: false });
  return parts;
}

export function SnippetText({ text }: { text?: string | null }) {
  if (!text) return null;
  return (
    <p className="line-clamp-2 text-[11px] text-zinc-500">
      {snippetParts(text).map((part, index) =>
        part.mark ? (
          <mark key={index} className="rounded bg-orl-gold/10 px-0.5 text-orl-gold">
            {part.text}
          </mark>
        ) : (
          <span key={index}>{part.text}</span>
        ),
      )}
    </p>
  );
}
