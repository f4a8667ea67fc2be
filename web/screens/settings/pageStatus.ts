// The status line of a settings page, shared by the sections that report into it.
export interface PageStatus {
  tone: "ok" | "error";
  text: string;
}
