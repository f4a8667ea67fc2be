import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answerCommands, ask, Channel, emit, invoke, open, resetShellMock, restart } from "../test/shellMock";
import { Splashscreen } from "./Splashscreen";

vi.mock("../shell", () => import("../test/shellMock"));

type Deferred = { resolve(value: unknown): void; reject(reason: unknown): void };

// Each boot call hands its channel and its settle functions to the test.
let boots: { channel: Channel; settle: Deferred }[] = [];

function bootAnswers(extra: Record<string, unknown> = {}) {
  answerCommands({
    boot: (args: Record<string, unknown>) =>
      new Promise((resolve, reject) => boots.push({ channel: args.onEvent as Channel, settle: { resolve, reject } })),
    ...extra,
  });
}

const lastBoot = () => boots[boots.length - 1];
const send = (message: unknown, boot = lastBoot()) => act(() => boot.channel.onmessage(message));
const fill = () => screen.getByTestId("splash-fill");
const status = () => screen.getByRole("status");

async function renderSplash() {
  render(<Splashscreen />);
  await waitFor(() => expect(boots.length).toBe(1));
}

async function failBoot(text = "La base de datos está dañada") {
  await act(async () => lastBoot().settle.reject(text));
}

describe("Splashscreen", () => {
  beforeEach(() => {
    resetShellMock();
    boots = [];
    bootAnswers();
  });
  afterEach(() => vi.restoreAllMocks());

  it("starts at Iniciando… and 0% with an empty bar, then shows the version", async () => {
    await renderSplash();
    expect(status()).toHaveTextContent("Iniciando…");
    expect(screen.getByText("0%")).toBeInTheDocument();
    expect(fill().style.width).toBe("0%");
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "0");
    expect(await screen.findByText("v1.4.2")).toBeInTheDocument();
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it("follows progress and reports ready with the monitor count", async () => {
    await renderSplash();
    send({ stage: "progress", percent: 55, message: "Calentando índices de búsqueda FTS5…" });
    expect(status()).toHaveTextContent("Calentando índices de búsqueda FTS5…");
    expect(screen.getByText("55%")).toBeInTheDocument();
    expect(fill().style.width).toBe("55%");
    send({ stage: "ready", monitors: [{}, {}], schemaVersion: 7 });
    expect(status()).toHaveTextContent("Listo · 2 pantallas detectadas");
    expect(screen.getByText("100%")).toBeInTheDocument();
    expect(emit).toHaveBeenCalledWith("boot://ready", null);
    send({ stage: "ready", monitors: [{}], schemaVersion: 7 });
    expect(status()).toHaveTextContent("Listo · 1 pantalla detectada");
  });

  it("keeps Iniciando… when boot answers null without a message", async () => {
    await renderSplash();
    await act(async () => lastBoot().settle.resolve(null));
    expect(status()).toHaveTextContent("Iniciando…");
    expect(screen.getByText("0%")).toBeInTheDocument();
  });

  it("shows a failure in red with ERR, a full red bar, the recovery actions and Reintentar", async () => {
    await renderSplash();
    await screen.findByText("v1.4.2");
    send({ stage: "failed", message: "La base de datos está dañada" });
    expect(status()).toHaveTextContent("La base de datos está dañada");
    expect(status()).toHaveClass("text-red-400");
    expect(screen.getByText("ERR")).toBeInTheDocument();
    expect(fill()).toHaveClass("bg-red-500");
    expect(fill().style.width).toBe("100%");
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "0");
    const labels = screen.getAllByRole("button").map((button) => button.textContent);
    expect(labels).toEqual(["Restaurar respaldo…", "Empezar de cero", "Abrir carpeta de datos", "Reintentar"]);
    expect(screen.queryByText("v1.4.2")).not.toBeInTheDocument();
  });

  it("lets a late failure of the window steps replace the ready status", async () => {
    await renderSplash();
    send({ stage: "ready", monitors: [{}], schemaVersion: 7 });
    await failBoot("no se pudo mostrar la ventana");
    expect(status()).toHaveTextContent("no se pudo mostrar la ventana");
    expect(screen.getByRole("button", { name: "Reintentar" })).toBeInTheDocument();
  });

  it("retries with a new channel, and a late message on the old one still counts", async () => {
    await renderSplash();
    const first = lastBoot();
    await failBoot();
    await userEvent.click(screen.getByRole("button", { name: "Reintentar" }));
    expect(boots.length).toBe(2);
    expect(lastBoot().channel).not.toBe(first.channel);
    expect(status()).toHaveTextContent("Iniciando…");
    send({ stage: "progress", percent: 30, message: "Abriendo biblioteca de canciones…" }, first);
    expect(status()).toHaveTextContent("Abriendo biblioteca de canciones…");
  });

  describe("recovery actions", () => {
    beforeEach(async () => {
      await renderSplash();
      await failBoot();
    });

    it("Empezar de cero answered with Cancelar changes nothing", async () => {
      ask.mockResolvedValue(false);
      await userEvent.click(screen.getByRole("button", { name: "Empezar de cero" }));
      expect(ask).toHaveBeenCalledWith(
        "Se apartará la base de datos dañada (no se borra) y Orlenta empezará vacío. Podrás restaurar un respaldo después desde Ajustes → Respaldos.",
        { kind: "warning", title: "Empezar con datos nuevos", okLabel: "Empezar de cero", cancelLabel: "Cancelar" },
      );
      expect(invoke).not.toHaveBeenCalledWith("start_fresh", expect.anything());
      expect(status()).toHaveTextContent("La base de datos está dañada");
    });

    it("Empezar de cero confirmed calls start_fresh and boots again", async () => {
      ask.mockResolvedValue(true);
      await userEvent.click(screen.getByRole("button", { name: "Empezar de cero" }));
      expect(invoke).toHaveBeenCalledWith("start_fresh", {});
      expect(boots.length).toBe(2);
      expect(status()).toHaveTextContent("Iniciando…");
      expect(screen.getByText("0%")).toBeInTheDocument();
    });

    it("a failed start_fresh shows its text and keeps the actions", async () => {
      ask.mockResolvedValue(true);
      bootAnswers({ start_fresh: () => Promise.reject("acceso denegado") });
      await userEvent.click(screen.getByRole("button", { name: "Empezar de cero" }));
      expect(status()).toHaveTextContent("acceso denegado");
      expect(boots.length).toBe(1);
      expect(screen.getByRole("button", { name: "Restaurar respaldo…" })).toBeInTheDocument();
    });

    it("Restaurar respaldo… with the dialog cancelled calls no command", async () => {
      open.mockResolvedValue(null);
      invoke.mockClear();
      await userEvent.click(screen.getByRole("button", { name: "Restaurar respaldo…" }));
      expect(open).toHaveBeenCalledWith({
        title: "Elegir respaldo",
        multiple: false,
        filters: [{ name: "Respaldo de Orlenta", extensions: ["olbackup"] }],
      });
      expect(invoke).not.toHaveBeenCalled();
      expect(restart).not.toHaveBeenCalled();
    });

    it("Restaurar respaldo… stages the chosen file and restarts", async () => {
      open.mockResolvedValue("/home/ana/iglesia.olbackup");
      await userEvent.click(screen.getByRole("button", { name: "Restaurar respaldo…" }));
      expect(invoke).toHaveBeenCalledWith("stage_restore", { path: "/home/ana/iglesia.olbackup" });
      expect(restart).toHaveBeenCalled();
    });

    it("a failed restore shows its text", async () => {
      open.mockResolvedValue("/tmp/x.olbackup");
      bootAnswers({ stage_restore: () => Promise.reject("el archivo no es un respaldo de Orlenta") });
      await userEvent.click(screen.getByRole("button", { name: "Restaurar respaldo…" }));
      expect(status()).toHaveTextContent("el archivo no es un respaldo de Orlenta");
      expect(restart).not.toHaveBeenCalled();
    });

    it("Abrir carpeta de datos calls open_data_dir", async () => {
      await userEvent.click(screen.getByRole("button", { name: "Abrir carpeta de datos" }));
      expect(invoke).toHaveBeenCalledWith("open_data_dir", {});
    });
  });
});
