// A 2D context stand-in that records every drawing call with the state in force, measures text
// deterministically (each character is half the font size wide) and, like a browser, ignores a
// font text it cannot read and refuses non-finite gradient coordinates and unknown colours.
export interface DrawCall {
  op: string;
  args: unknown[];
  fillStyle: unknown;
  strokeStyle: unknown;
  font: string;
  textAlign: string;
  globalAlpha: number;
  shadowColor: string;
  shadowBlur: number;
  shadowOffsetY: number;
  lineWidth: number;
  translateY: number;
  clipped: boolean;
}

interface State {
  fillStyle: unknown;
  strokeStyle: unknown;
  font: string;
  textAlign: string;
  textBaseline: string;
  globalAlpha: number;
  shadowColor: string;
  shadowBlur: number;
  shadowOffsetX: number;
  shadowOffsetY: number;
  lineWidth: number;
  lineJoin: string;
  transform: [number, number, number, number, number, number];
  clipped: boolean;
}

export interface FakeGradient {
  coords: number[];
  stops: [number, string][];
  addColorStop(offset: number, color: string): void;
}

const FONT = /^(italic )?(\d{3} )?(\d+(\.\d+)?)px \S.*$/;
const COLOR = /^(#[0-9a-fA-F]{3,8}|rgba?\([^)]*\)|transparent|[a-z]+)$/;

export function fontSize(font: string): number {
  const match = FONT.exec(font);
  return match ? Number(match[3]) : 10;
}

export class RecordingContext {
  calls: DrawCall[] = [];
  #state: State = {
    fillStyle: "#000000",
    strokeStyle: "#000000",
    font: "10px sans-serif",
    textAlign: "start",
    textBaseline: "alphabetic",
    globalAlpha: 1,
    shadowColor: "transparent",
    shadowBlur: 0,
    shadowOffsetX: 0,
    shadowOffsetY: 0,
    lineWidth: 1,
    lineJoin: "miter",
    transform: [1, 0, 0, 1, 0, 0],
    clipped: false,
  };
  #stack: State[] = [];
  canvas = { width: 1920, height: 1080 };

  get font(): string {
    return this.#state.font;
  }
  set font(value: string) {
    if (FONT.test(value)) this.#state.font = value;
  }
  get fillStyle(): unknown {
    return this.#state.fillStyle;
  }
  set fillStyle(value: unknown) {
    if (typeof value !== "string" || COLOR.test(value)) this.#state.fillStyle = value;
  }
  get strokeStyle(): unknown {
    return this.#state.strokeStyle;
  }
  set strokeStyle(value: unknown) {
    this.#state.strokeStyle = value;
  }
  get textAlign(): string {
    return this.#state.textAlign;
  }
  set textAlign(value: string) {
    this.#state.textAlign = value;
  }
  get textBaseline(): string {
    return this.#state.textBaseline;
  }
  set textBaseline(value: string) {
    this.#state.textBaseline = value;
  }
  get globalAlpha(): number {
    return this.#state.globalAlpha;
  }
  set globalAlpha(value: number) {
    if (Number.isFinite(value) && value >= 0 && value <= 1) this.#state.globalAlpha = value;
  }
  get shadowColor(): string {
    return this.#state.shadowColor;
  }
  set shadowColor(value: string) {
    this.#state.shadowColor = value;
  }
  get shadowBlur(): number {
    return this.#state.shadowBlur;
  }
  set shadowBlur(value: number) {
    this.#state.shadowBlur = value;
  }
  get shadowOffsetX(): number {
    return this.#state.shadowOffsetX;
  }
  set shadowOffsetX(value: number) {
    this.#state.shadowOffsetX = value;
  }
  get shadowOffsetY(): number {
    return this.#state.shadowOffsetY;
  }
  set shadowOffsetY(value: number) {
    this.#state.shadowOffsetY = value;
  }
  get lineWidth(): number {
    return this.#state.lineWidth;
  }
  set lineWidth(value: number) {
    this.#state.lineWidth = value;
  }
  get lineJoin(): string {
    return this.#state.lineJoin;
  }
  set lineJoin(value: string) {
    this.#state.lineJoin = value;
  }
  get transform(): number[] {
    return [...this.#state.transform];
  }

  #record(op: string, args: unknown[]): void {
    const s = this.#state;
    this.calls.push({
      op,
      args,
      fillStyle: s.fillStyle,
      strokeStyle: s.strokeStyle,
      font: s.font,
      textAlign: s.textAlign,
      globalAlpha: s.globalAlpha,
      shadowColor: s.shadowColor,
      shadowBlur: s.shadowBlur,
      shadowOffsetY: s.shadowOffsetY,
      lineWidth: s.lineWidth,
      translateY: s.transform[5],
      clipped: s.clipped,
    });
  }

  save(): void {
    this.#stack.push({ ...this.#state, transform: [...this.#state.transform] });
  }
  restore(): void {
    const top = this.#stack.pop();
    if (top) this.#state = top;
  }
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void {
    this.#state.transform = [a, b, c, d, e, f];
    this.#record("setTransform", [a, b, c, d, e, f]);
  }
  resetTransform(): void {
    this.setTransform(1, 0, 0, 1, 0, 0);
  }
  translate(x: number, y: number): void {
    const t = this.#state.transform;
    t[4] += x * t[0];
    t[5] += y * t[3];
  }
  scale(x: number, y: number): void {
    const t = this.#state.transform;
    t[0] *= x;
    t[3] *= y;
  }
  measureText(text: string): { width: number } {
    return { width: text.length * fontSize(this.#state.font) * 0.5 };
  }
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): FakeGradient {
    if (![x0, y0, x1, y1].every(Number.isFinite)) throw new TypeError("The provided double value is non-finite.");
    return {
      coords: [x0, y0, x1, y1],
      stops: [],
      addColorStop(offset: number, color: string) {
        if (!COLOR.test(color)) throw new SyntaxError(`The string did not match the expected pattern: ${color}`);
        this.stops.push([offset, color]);
      },
    };
  }
  clip(): void {
    this.#state.clipped = true;
  }
  fillRect(...args: number[]): void {
    this.#record("fillRect", args);
  }
  clearRect(...args: number[]): void {
    this.#record("clearRect", args);
  }
  fillText(...args: unknown[]): void {
    this.#record("fillText", args);
  }
  strokeText(...args: unknown[]): void {
    this.#record("strokeText", args);
  }
  drawImage(...args: unknown[]): void {
    this.#record("drawImage", args);
  }
  roundRect(...args: number[]): void {
    this.#record("roundRect", args);
  }
  rect(...args: number[]): void {
    this.#record("rect", args);
  }
  fill(): void {
    this.#record("fill", []);
  }
  beginPath(): void {}
  moveTo(): void {}
  arcTo(): void {}
  closePath(): void {}

  ops(op: string): DrawCall[] {
    return this.calls.filter((call) => call.op === op);
  }
  texts(): string[] {
    return this.ops("fillText").map((call) => call.args[0] as string);
  }
  asContext(): CanvasRenderingContext2D {
    return this as unknown as CanvasRenderingContext2D;
  }
}
