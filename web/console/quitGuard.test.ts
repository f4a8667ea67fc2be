import { describe, expect, it, vi } from "vitest";
import type { SaveStatus } from "./frameSources";
import { createQuitGuard, ON_AIR_QUESTION, unsavedQuestion, type QuitDeps } from "./quitGuard";

vi.mock("../shell", () => import("../test/shellMock"));

function setup(options: { status?: SaveStatus; onAir?: boolean; answers?: boolean[]; quitFails?: number; leave?: boolean[] } = {}) {
  const log: string[] = [];
  const answers = [...(options.answers ?? [])];
  let quitFailures = options.quitFails ?? 0;
  let releaseFlush: () => void = () => {};
  const leave = [...(options.leave ?? [])];
  const deps: QuitDeps = {
    mayLeave: vi.fn(async () => {
      const answer = leave.shift() ?? true;
      log.push(`leave: ${answer}`);
      return answer;
    }),
    flush: vi.fn(() => {
      log.push("flush");
      return new Promise<void>((resolve) => (releaseFlush = resolve));
    }),
    saveState: () => ({ status: options.status ?? "saved", error: options.status === "error" ? "disco lleno" : null }),
    isOnAir: () => options.onAir ?? false,
    ask: vi.fn(async (message: string) => {
      log.push(`ask: ${message}`);
      return answers.shift() ?? false;
    }),
    quit: vi.fn(async () => {
      log.push("quit");
      if (quitFailures-- > 0) throw "no se pudo salir";
    }),
  };
  const guard = createQuitGuard(deps);
  const run = async () => {
    const done = guard();
    await Promise.resolve();
    releaseFlush();
    await done;
  };
  return { deps, guard, log, run, releaseFlush: () => releaseFlush() };
}

describe("quitGuard", () => {
  it("flushes and quits without a question when nothing is on air", async () => {
    const { run, log } = setup();
    await run();
    expect(log).toEqual(["flush", "leave: true", "quit"]);
  });

  it("asks while something is on air; Cancelar keeps the program and allows a later attempt", async () => {
    const { run, log } = setup({ onAir: true, answers: [false, true] });
    await run();
    expect(log).toEqual(["flush", "leave: true", `ask: ${ON_AIR_QUESTION}`]);
    await run();
    expect(log).toEqual(["flush", "leave: true", `ask: ${ON_AIR_QUESTION}`, "flush", "leave: true", `ask: ${ON_AIR_QUESTION}`, "quit"]);
  });

  it("admits one quit at a time", async () => {
    const { guard, log, releaseFlush } = setup();
    const first = guard();
    await guard();
    expect(log).toEqual(["flush"]);
    releaseFlush();
    await first;
    expect(log).toEqual(["flush", "leave: true", "quit"]);
  });

  it("asks before discarding edits whose save failed", async () => {
    const declined = setup({ status: "error", answers: [false] });
    await declined.run();
    expect(declined.log).toEqual(["flush", "leave: true", `ask: ${unsavedQuestion("disco lleno")}`]);

    const accepted = setup({ status: "error", onAir: true, answers: [true, true] });
    await accepted.run();
    expect(accepted.log).toEqual(["flush", "leave: true", `ask: ${unsavedQuestion("disco lleno")}`, `ask: ${ON_AIR_QUESTION}`, "quit"]);
  });

  it("stays open when the question about a failed save cannot be asked", async () => {
    const { run, deps, log } = setup({ status: "error" });
    vi.mocked(deps.ask).mockRejectedValueOnce("sin diálogo");
    await run();
    expect(log).toEqual(["flush", "leave: true"]);
  });

  it("calls quit_app once more when the quit or the on-air question fails", async () => {
    const failingQuit = setup({ quitFails: 1 });
    await failingQuit.run();
    expect(failingQuit.log).toEqual(["flush", "leave: true", "quit", "quit"]);

    const failingAsk = setup({ onAir: true });
    vi.mocked(failingAsk.deps.ask).mockRejectedValueOnce("sin diálogo");
    await failingAsk.run();
    expect(failingAsk.log).toEqual(["flush", "leave: true", "quit"]);

    const bothFail = setup({ quitFails: 2 });
    await expect(bothFail.run()).resolves.toBeUndefined();
  });

  it("asks the current view about its own unsaved edits first, and stays when told to", async () => {
    const { run, log } = setup({ onAir: true, leave: [false, true], answers: [true] });
    await run();
    expect(log).toEqual(["flush", "leave: false"]);
    await run();
    expect(log).toEqual(["flush", "leave: false", "flush", "leave: true", `ask: ${ON_AIR_QUESTION}`, "quit"]);
  });
});
