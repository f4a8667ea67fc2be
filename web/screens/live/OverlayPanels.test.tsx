import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AlertHistoryEntry, LowerThirdPreset } from "../../console/alertsApi";
import { liveStore } from "../../console/liveStore";
import { answerCommands, invoke, resetShellMock } from "../../test/shellMock";
import { AlertsPanel, quickNumberOf } from "./AlertsPanel";
import { LowerThirdsPanel, presetSubtitle } from "./LowerThirdsPanel";

vi.mock("../../shell", () => import("../../test/shellMock"));

type Args = Record<string, unknown>;
const callsOf = (name: string) => invoke.mock.calls.filter(([cmd]) => cmd === name).map(([, args]) => args);
const emptyLayers = { background: null, media: null, props: null, alerts: null, lowerThird: null };

function alertsBackend() {
  const state = {
    templates: [
      { id: 1, text: "Padres del niño #__ favor de pasar a Cuna" },
      { id: 2, text: "Favor de mover el vehículo con placas __" },
    ],
    history: [] as AlertHistoryEntry[],
  };
  answerCommands({
    list_alert_templates: () => [...state.templates],
    list_alert_history: () => [...state.history],
    record_alert: ({ alert }: Args) => {
      const record = alert as Omit<AlertHistoryEntry, "id" | "sentAt">;
      if (record.message.length > 300) return Promise.reject("El mensaje admite hasta 300 caracteres");
      state.history.unshift({ ...record, id: state.history.length + 1, sentAt: 1766000000 });
      return null;
    },
    add_alert_template: ({ text }: Args) => {
      const found = state.templates.find((t) => t.text.toLowerCase() === String(text).trim().toLowerCase());
      if (found) return found;
      const added = { id: state.templates.length + 1, text: String(text).trim() };
      state.templates.push(added);
      return added;
    },
    clear_alert_history: () => {
      state.history = [];
      return null;
    },
  });
  return state;
}

describe("AlertsPanel", () => {
  beforeEach(() => {
    resetShellMock();
    liveStore.setState({ layers: emptyLayers });
  });
  afterEach(cleanup);

  it("fills a template with the quick number, shows it, records it and lists it in the history", async () => {
    const state = alertsBackend();
    const user = userEvent.setup();
    render(<AlertsPanel />);
    await user.click(await screen.findByRole("button", { name: "Padres del niño #__ favor de pasar a Cuna" }));
    const show = screen.getByRole("button", { name: "Mostrar" });
    expect(show).toBeDisabled();
    expect(screen.getByText("Escribe el número →")).toBeInTheDocument();

    await user.type(screen.getByRole("textbox", { name: "Número rápido" }), "12{Enter}");
    const alert = liveStore.getState().layers.alerts!;
    expect(alert).toMatchObject({ message: "Padres del niño #12 favor de pasar a Cuna", position: "bottom", mode: "banner" });
    expect(alert.expiresAt! - alert.startedAt).toBe(20000);
    await vi.waitFor(() => expect(callsOf("record_alert")).toEqual([{ alert: { message: "Padres del niño #12 favor de pasar a Cuna", position: "bottom", mode: "banner", durationSec: 20 } }]));
    const history = await screen.findByRole("region", { name: "Historial" });
    expect(await within(history).findByText("Padres del niño #12 favor de pasar a Cuna")).toBeInTheDocument();
    expect(within(history).getByText(/cartel · abajo$/)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Ocultar" })).toBeEnabled();
    expect(state.history).toHaveLength(1);
    expect(callsOf("list_alert_history").at(-1)).toEqual({ limit: 12 });
  });

  it("keeps only the first four digits of what is typed or pasted", async () => {
    alertsBackend();
    const user = userEvent.setup();
    render(<AlertsPanel />);
    const field = screen.getByRole("textbox", { name: "Número rápido" });
    await user.type(field, "a1b2");
    expect(field).toHaveValue("12");
    await user.clear(field);
    await user.click(field);
    await user.paste("niño 4x5678 9");
    expect(field).toHaveValue("4567");
    expect(quickNumberOf("12345")).toBe("1234");
  });

  it("sends a message without a gap with the number empty, until hidden, and resends it from the history", async () => {
    const state = alertsBackend();
    const user = userEvent.setup();
    render(<AlertsPanel />);
    await user.type(screen.getByRole("textbox", { name: "Mensaje de la alerta" }), "  Bienvenidos  ");
    await user.selectOptions(screen.getByRole("combobox", { name: "Duración" }), "Hasta ocultar");
    await user.selectOptions(screen.getByRole("combobox", { name: "Tipo de alerta" }), "Corredizo");
    await user.selectOptions(screen.getByRole("combobox", { name: "Posición" }), "Arriba");
    await user.click(screen.getByRole("button", { name: "Mostrar" }));
    expect(liveStore.getState().layers.alerts).toMatchObject({ message: "Bienvenidos", mode: "ticker", position: "top", expiresAt: null });
    await vi.waitFor(() => expect(state.history[0]).toMatchObject({ message: "Bienvenidos", durationSec: null }));

    await user.click(screen.getByRole("button", { name: "Ocultar" }));
    expect(liveStore.getState().layers.alerts).toBeNull();
    await user.click(await screen.findByRole("button", { name: "Reenviar" }));
    expect(liveStore.getState().layers.alerts).toMatchObject({ message: "Bienvenidos", mode: "ticker", position: "top", expiresAt: null });
    await vi.waitFor(() => expect(state.history).toHaveLength(2));
    expect(await screen.findAllByRole("button", { name: "Reenviar" })).toHaveLength(2);
  });

  it("keeps the alert on screen when recording it fails, and shows why", async () => {
    alertsBackend();
    const user = userEvent.setup();
    render(<AlertsPanel />);
    const long = "x".repeat(301);
    await user.click(screen.getByRole("textbox", { name: "Mensaje de la alerta" }));
    await user.paste(long);
    await user.click(screen.getByRole("button", { name: "Mostrar" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("El mensaje admite hasta 300 caracteres");
    expect(liveStore.getState().layers.alerts?.message).toBe(long);
  });

  it("saves the message as typed as a template, and an equal one adds no chip", async () => {
    const state = alertsBackend();
    const user = userEvent.setup();
    render(<AlertsPanel />);
    const message = screen.getByRole("textbox", { name: "Mensaje de la alerta" });
    await user.type(message, "favor de mover el VEHÍCULO con placas __");
    await user.click(screen.getByRole("button", { name: "+ Guardar el mensaje como plantilla" }));
    await vi.waitFor(() => expect(callsOf("add_alert_template")).toHaveLength(1));
    expect(state.templates).toHaveLength(2);
    await user.clear(message);
    await user.type(message, "Faltan __ minutos");
    await user.click(screen.getByRole("button", { name: "+ Guardar el mensaje como plantilla" }));
    expect(await screen.findByRole("button", { name: "Faltan __ minutos" })).toBeInTheDocument();
  });

  it("clears the history", async () => {
    const state = alertsBackend();
    state.history = [{ id: 1, message: "Hola", position: "top", mode: "ticker", durationSec: 10, sentAt: 1766000000 }];
    const user = userEvent.setup();
    render(<AlertsPanel />);
    await user.click(await screen.findByRole("button", { name: "Borrar" }));
    expect(await screen.findByText("Aún no se ha mostrado ninguna alerta.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Borrar" })).toBeNull();
  });
});

describe("LowerThirdsPanel", () => {
  beforeEach(() => {
    resetShellMock();
    liveStore.setState({ layers: emptyLayers });
  });
  afterEach(cleanup);

  function presetsBackend() {
    const state = { presets: [] as LowerThirdPreset[] };
    answerCommands({
      list_lower_thirds: () => [...state.presets],
      add_lower_third: ({ input }: Args) => {
        const { name, role, messageTitle } = input as { name: string; role: string | null; messageTitle: string | null };
        if (name.length > 120) return Promise.reject("El nombre admite hasta 120 caracteres");
        const preset = { id: state.presets.length + 1, label: name.trim(), name: name.trim(), role: role?.trim() || null, messageTitle: messageTitle?.trim() || null };
        state.presets.push(preset);
        return preset;
      },
      delete_lower_third: ({ id }: Args) => {
        state.presets = state.presets.filter((p) => p.id !== id);
        return null;
      },
    });
    return state;
  }

  it("saves a person without role and title as Sin cargo, fills the fields from it and deletes it", async () => {
    const state = presetsBackend();
    const user = userEvent.setup();
    render(<LowerThirdsPanel />);
    expect(await screen.findByText("Guarda a quienes hablan seguido para elegirlos con un clic.")).toBeInTheDocument();
    await user.type(screen.getByRole("textbox", { name: "Nombre" }), " Pastor Juan Pérez ");
    await user.click(screen.getByRole("button", { name: "+ Guardar a esta persona" }));
    expect(callsOf("add_lower_third")).toEqual([{ input: { label: null, name: " Pastor Juan Pérez ", role: null, messageTitle: null } }]);
    expect(await screen.findByText("Sin cargo")).toBeInTheDocument();

    await user.clear(screen.getByRole("textbox", { name: "Nombre" }));
    await user.click(screen.getByRole("button", { name: /^Pastor Juan Pérez/ }));
    expect(screen.getByRole("textbox", { name: "Nombre" })).toHaveValue("Pastor Juan Pérez");
    expect(screen.getByRole("textbox", { name: "Cargo" })).toHaveValue("");

    await user.click(screen.getByRole("button", { name: "Quitar Pastor Juan Pérez" }));
    await vi.waitFor(() => expect(state.presets).toHaveLength(0));
    expect(await screen.findByText("Guarda a quienes hablan seguido para elegirlos con un clic.")).toBeInTheDocument();
  });

  it("shows and hides a lower third on the live store, and is not recorded", async () => {
    presetsBackend();
    const user = userEvent.setup();
    render(<LowerThirdsPanel />);
    const show = screen.getByRole("button", { name: "Mostrar" });
    expect(show).toBeDisabled();
    await user.type(screen.getByRole("textbox", { name: "Nombre" }), "Ana");
    await user.type(screen.getByRole("textbox", { name: "Título del mensaje" }), "La fe");
    await user.selectOptions(screen.getByRole("combobox", { name: "Estilo" }), "Banda completa");
    await user.click(show);
    const shown = liveStore.getState().layers.lowerThird!;
    expect(shown).toMatchObject({ name: "Ana", role: null, title: "La fe", style: "band" });
    expect(shown.expiresAt! - shown.startedAt).toBe(15000);
    await user.click(screen.getByRole("button", { name: "Ocultar" }));
    expect(liveStore.getState().layers.lowerThird).toBeNull();
    expect(invoke.mock.calls.map(([cmd]) => cmd)).toEqual(["list_lower_thirds"]);
  });

  it("shows a refusal in the error line and clears it after a successful save", async () => {
    presetsBackend();
    const user = userEvent.setup();
    render(<LowerThirdsPanel />);
    const name = screen.getByRole("textbox", { name: "Nombre" });
    await user.click(name);
    await user.paste("n".repeat(121));
    await user.click(screen.getByRole("button", { name: "+ Guardar a esta persona" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("El nombre admite hasta 120 caracteres");
    await user.clear(name);
    await user.type(name, "Ana");
    await user.click(screen.getByRole("button", { name: "+ Guardar a esta persona" }));
    await vi.waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });

  it.each([
    [{ role: "Pastor", messageTitle: "La fe" }, "Pastor · La fe"],
    [{ role: null, messageTitle: "La fe" }, "La fe"],
    [{ role: "", messageTitle: null }, "Sin cargo"],
  ])("presetSubtitle %j", (preset, text) => {
    expect(presetSubtitle(preset)).toBe(text);
  });
});
