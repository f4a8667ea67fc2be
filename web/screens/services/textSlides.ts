import type { TextSlide } from "../../console/serviceItems";

// A blank line (a line break, any white space, a line break) starts another slide.
export function textToSlides(text: string): TextSlide[] {
  return text
    .split(/\n\s*\n/)
    .map((piece) => piece.split("\n").map((line) => line.trim()).filter((line) => line !== ""))
    .filter((lines) => lines.length > 0)
    .map((lines) => ({ lines }));
}

export function slidesToText(slides: TextSlide[]): string {
  return slides.map((slide) => slide.lines.join("\n")).join("\n\n");
}
