import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { availableMonitors, invoke, resetShellMock } from "../test/shellMock";
import { OutputsMenu } from "./OutputsMenu";

vi.mock("../shell", () => import("../test/shellMock"));

function monitor(name: string | null, width: number, height: number) {
  return { name, position: { x: 0, y: 0 }, size: { width, height }, scaleFactor: 1, isPrimary: false };
}

beforeEach(() => {
  resetShellMock();
  availableMonitors.mockImplementation(async () => [monitor("DUMMY0", 1920, 1080), monitor(null, 1280, 720)]);
});

describe("OutputsMenu", () => {
  it("lists the shell's monitors, an unnamed one by its position, and opens the chosen output", async () => {
    render(<OutputsMenu />);
    await userEvent.click(screen.getByRole("button", { name: "Salidas" }));
    const items = screen.getAllByRole("menuitem");
    expect(items.map((item) => item.textContent)).toEqual(["DUMMY01920×1080", "Pantalla 21280×720"]);
    await userEvent.click(items[1]);
    expect(invoke).toHaveBeenCalledWith("open_output", { monitorIndex: 1 });
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
  });

  it("keeps the menu open with the failure's text, and opens again without it", async () => {
    invoke.mockImplementation(async () => Promise.reject("monitor 1 no encontrado"));
    render(<OutputsMenu />);
    await userEvent.click(screen.getByRole("button", { name: "Salidas" }));
    await userEvent.click(screen.getAllByRole("menuitem")[1]);
    expect(await screen.findByText("monitor 1 no encontrado")).toBeInTheDocument();
    expect(screen.getByRole("menu")).toBeInTheDocument();
    await act(async () => userEvent.click(screen.getByRole("button", { name: "Salidas" })));
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    await act(async () => userEvent.click(screen.getByRole("button", { name: "Salidas" })));
    expect(screen.getByRole("menu")).toBeInTheDocument();
    expect(screen.queryByText("monitor 1 no encontrado")).not.toBeInTheDocument();
  });
});
