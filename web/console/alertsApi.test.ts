import { describe, expect, it } from "vitest";
import { alertSummary, fillAlertNumber } from "./alertsApi";

describe("fillAlertNumber", () => {
  it.each([
    ["Padres del niño #__ favor de pasar a Cuna", "12", "Padres del niño #12 favor de pasar a Cuna"],
    ["Faltan __ minutos, __ en total", " 5 ", "Faltan 5 minutos, 5 en total"],
    ["Padres del niño #__ favor de pasar a Cuna", "  ", "Padres del niño #__ favor de pasar a Cuna"],
    ["Bienvenidos", "12", "Bienvenidos"],
  ])("fills %j with %j", (message, number, filled) => {
    expect(fillAlertNumber(message, number)).toBe(filled);
  });
});

it.each([
  ["ticker", "top", "corredizo · arriba"],
  ["banner", "bottom", "cartel · abajo"],
] as const)("alertSummary of a %s at the %s", (mode, position, text) => {
  expect(alertSummary({ mode, position })).toBe(text);
});
