import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ViewErrorBoundary } from "./ViewErrorBoundary";

let failWith: unknown = null;

function Fragile() {
  if (failWith !== null) throw failWith;
  return <p>vista bien</p>;
}

describe("ViewErrorBoundary", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => {
    failWith = null;
    vi.restoreAllMocks();
  });

  it("shows the panel with the message, and Reintentar renders the view again", async () => {
    failWith = new Error("se rompió");
    render(
      <ViewErrorBoundary>
        <Fragile />
      </ViewErrorBoundary>,
    );
    expect(screen.getByText("Algo salió mal en esta vista")).toBeInTheDocument();
    expect(screen.getByText("se rompió")).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith("Error de interfaz:", failWith, expect.anything());
    failWith = null;
    await userEvent.click(screen.getByRole("button", { name: "Reintentar" }));
    expect(screen.getByText("vista bien")).toBeInTheDocument();
  });

  it("shows an empty detail line for a thrown value without a message", () => {
    failWith = "texto suelto";
    render(
      <ViewErrorBoundary>
        <Fragile />
      </ViewErrorBoundary>,
    );
    expect(screen.getByRole("alert").querySelector("p")).toHaveTextContent("");
  });

  it("clears the failure when the reset key changes, and only then", () => {
    failWith = new Error("x");
    const { rerender } = render(
      <ViewErrorBoundary resetKey="songs">
        <Fragile />
      </ViewErrorBoundary>,
    );
    failWith = null;
    rerender(
      <ViewErrorBoundary resetKey="songs">
        <Fragile />
      </ViewErrorBoundary>,
    );
    expect(screen.getByRole("alert")).toBeInTheDocument();
    rerender(
      <ViewErrorBoundary resetKey="media">
        <Fragile />
      </ViewErrorBoundary>,
    );
    expect(screen.getByText("vista bien")).toBeInTheDocument();
  });
});
