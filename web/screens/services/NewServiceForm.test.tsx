import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultServiceName, todayIso } from "../../console/serviceStore";
import { NewServiceForm } from "./NewServiceForm";
import { serviceDateLabel } from "./serviceDates";

vi.mock("../../shell", () => import("../../test/shellMock"));

// 03:30 UTC on Monday 15 December 2025 is still Sunday the 14th in Mexico City.
const LATE_SUNDAY = new Date(Date.UTC(2025, 11, 15, 3, 30));

describe("service dates in es-MX", () => {
  beforeEach(() => {
    vi.stubEnv("TZ", "America/Mexico_City");
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(LATE_SUNDAY);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllEnvs();
  });

  it("names a service after the local date, also for today", () => {
    expect(todayIso()).toBe("2025-12-14");
    const cases: [string | null, string][] = [
      [null, "Servicio domingo 14 de diciembre"],
      ["2025-12-14", "Servicio domingo 14 de diciembre"],
      ["2026-01-01", "Servicio jueves 1 de enero"],
      ["2024-02-29", "Servicio jueves 29 de febrero"],
    ];
    for (const [date, name] of cases) expect(defaultServiceName(date)).toBe(name);
  });

  it("labels list dates with the short month, or none", () => {
    const cases: [string | null, string][] = [
      [null, "Sin fecha"],
      ["2025-12-14", "14 dic 2025"],
      ["2026-09-01", "1 sep 2026"],
    ];
    for (const [date, label] of cases) expect(serviceDateLabel(date)).toBe(label);
  });
});

describe("NewServiceForm", () => {
  beforeEach(() => {
    vi.stubEnv("TZ", "America/Mexico_City");
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(LATE_SUNDAY);
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.unstubAllEnvs();
  });

  const nameField = () => screen.getByRole("textbox", { name: "Nombre" });
  const dateField = () => screen.getByLabelText("Fecha") as HTMLInputElement;

  it("proposes today and its name, renames with the date until the name is typed", () => {
    const onSubmit = vi.fn();
    render(<NewServiceForm title="Nuevo servicio" confirmLabel="Crear" onSubmit={onSubmit} onClose={() => {}} />);
    expect(screen.getByRole("dialog", { name: "Nuevo servicio" })).toBeInTheDocument();
    expect(dateField().value).toBe("2025-12-14");
    expect(nameField()).toHaveValue("Servicio domingo 14 de diciembre");
    expect(nameField()).toHaveFocus();
    fireEvent.change(dateField(), { target: { value: "2025-12-21" } });
    expect(nameField()).toHaveValue("Servicio domingo 21 de diciembre");
    fireEvent.change(dateField(), { target: { value: "" } });
    expect(nameField()).toHaveValue("Servicio domingo 21 de diciembre");
    fireEvent.change(nameField(), { target: { value: "  Santa Cena " } });
    fireEvent.change(dateField(), { target: { value: "2025-12-28" } });
    expect(nameField()).toHaveValue("  Santa Cena ");
    fireEvent.click(screen.getByRole("button", { name: "Crear" }));
    expect(onSubmit).toHaveBeenCalledWith({ name: "Santa Cena", date: "2025-12-28" });
  });

  it("starts a template copy at its given name with no date, and refuses a blank name", () => {
    const onSubmit = vi.fn();
    render(<NewServiceForm title="Usar «Culto» como plantilla" confirmLabel="Crear copia" initialName="Culto (copia)" initialDate={null} onSubmit={onSubmit} onClose={() => {}} />);
    expect(nameField()).toHaveValue("Culto (copia)");
    expect(dateField().value).toBe("");
    fireEvent.change(dateField(), { target: { value: "2025-12-21" } });
    expect(nameField()).toHaveValue("Culto (copia)");
    fireEvent.change(nameField(), { target: { value: "   " } });
    expect(screen.getByRole("button", { name: "Crear copia" })).toBeDisabled();
    fireEvent.submit(nameField());
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it("submits once while the first submission is still running", async () => {
    let finish!: () => void;
    const onSubmit = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    render(<NewServiceForm title="Nuevo servicio" confirmLabel="Crear" onSubmit={onSubmit} onClose={() => {}} />);
    const create = screen.getByRole("button", { name: "Crear" });
    fireEvent.click(create);
    fireEvent.click(create);
    fireEvent.submit(nameField());
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(create).toBeDisabled();
    await act(async () => finish());
    expect(create).toBeEnabled();
  });
});
