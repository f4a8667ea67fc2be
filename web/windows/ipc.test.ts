import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, resetShellMock } from "../test/shellMock";
import { installErrorHooks } from "./errorHooks";
import { errorMessage, forwardClientLog, invokeCommand } from "./ipc";

vi.mock("../shell", () => import("../test/shellMock"));

afterEach(resetShellMock);

describe("invokeCommand and errorMessage", () => {
  it("passes arguments through and rejects with the host's plain text", async () => {
    invoke.mockRejectedValueOnce("la base de datos aún no está lista");
    const failure = await invokeCommand("get_song", { id: 3 }).catch((error: unknown) => error);
    expect(invoke).toHaveBeenCalledWith("get_song", { id: 3 });
    expect(failure).toBe("la base de datos aún no está lista");
    expect(errorMessage(failure)).toBe("la base de datos aún no está lista");
  });

  it("defaults the arguments to an empty object", async () => {
    await invokeCommand("count_songs");
    expect(invoke).toHaveBeenCalledWith("count_songs", {});
  });

  it.each([
    [new Error("falló"), "falló"],
    ["texto", "texto"],
    [42, "42"],
    [null, "null"],
  ])("errorMessage of %j is %s", (value, text) => {
    expect(errorMessage(value)).toBe(text);
  });
});

describe("client log lines", () => {
  it("cuts messages to 2000 characters and never fails", async () => {
    invoke.mockRejectedValue("sin conexión");
    expect(() => forwardClientLog("error", "x".repeat(5000))).not.toThrow();
    const [, args] = invoke.mock.calls[0];
    expect(args).toEqual({ level: "error", message: "x".repeat(2000) });
  });

  it.each([
    ["an emoji across the cut", "x".repeat(1999) + "🙏".repeat(3), "x".repeat(1999) + "🙏"],
    ["emoji only", "🙏".repeat(2500), "🙏".repeat(2000)],
    ["a lone surrogate", "a\ud83db\udc4fc", "a\ufffdb\ufffdc"],
  ])("sends well-formed text for %s", (_, message, sent) => {
    forwardClientLog("error", message);
    const [, args] = invoke.mock.calls[0];
    expect(args!.message).toBe(sent);
  });

  it("forwards uncaught errors and rejections tagged by the window kind", () => {
    installErrorHooks("splash");
    window.dispatchEvent(new ErrorEvent("error", { message: "boom", filename: "orlenta://app/a.js", lineno: 7 }));
    window.dispatchEvent(new ErrorEvent("error", { message: "sin origen" }));
    const rejection = (reason: unknown) => {
      const event = new Event("unhandledrejection") as PromiseRejectionEvent;
      Object.defineProperty(event, "reason", { value: reason });
      window.dispatchEvent(event);
    };
    rejection("boom");
    const error = new Error("roto");
    error.stack = "at x";
    rejection(error);
    const messages = invoke.mock.calls.filter(([cmd]) => cmd === "log_client").map(([, args]) => args!.message);
    expect(messages).toEqual([
      "[splash] boom (orlenta://app/a.js:7)",
      "[splash] sin origen (:0)",
      "[splash] promesa rechazada: boom",
      "[splash] promesa rechazada: roto\nat x",
    ]);
  });
});
