import { inputClass } from "../../console/styles";

// WebKitGTK draws a select's box natively: in the dark palette it needs the dark colour scheme,
// or it shows a light box under light text.
export const selectClass = `${inputClass} dark:scheme-dark`;
