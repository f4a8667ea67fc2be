import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastHost } from "./ToastHost";
import { toastStore } from "./toastStore";

const texts = () => toastStore.getState().toasts.map((toast) => toast.text);

describe("toasts", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    toastStore.setState({ toasts: [] });
  });
  afterEach(() => vi.useRealTimers());

  it("shows toasts oldest first, each leaving after its own time", () => {
    render(<ToastHost />);
    act(() => toastStore.getState().push("ok", "Guardado"));
    act(() => vi.advanceTimersByTime(1000));
    act(() => toastStore.getState().push("error", "Falló", 12000));
    expect(screen.getAllByRole("button").map((button) => button.textContent)).toEqual(["Guardado", "Falló"]);
    expect(screen.getByText("Guardado")).toHaveClass("text-tally-preview");
    expect(screen.getByText("Falló")).toHaveClass("text-red-400");
    act(() => vi.advanceTimersByTime(3999));
    expect(texts()).toEqual(["Guardado", "Falló"]);
    act(() => vi.advanceTimersByTime(1));
    expect(texts()).toEqual(["Falló"]);
    act(() => vi.advanceTimersByTime(12000 - 4000 - 1));
    expect(texts()).toEqual(["Falló"]);
    act(() => vi.advanceTimersByTime(1));
    expect(texts()).toEqual([]);
  });

  it("gives growing ids, keeps equal texts apart and dismisses a clicked toast at once", () => {
    render(<ToastHost />);
    act(() => {
      toastStore.getState().push("info", "Hola");
      toastStore.getState().push("info", "Hola");
    });
    const [first, second] = toastStore.getState().toasts;
    expect(second.id).toBeGreaterThan(first.id);
    act(() => screen.getAllByText("Hola")[0].click());
    expect(toastStore.getState().toasts).toEqual([second]);
    expect(screen.getByText("Hola")).toHaveClass("text-orl-gold");
    // The running timer of the clicked toast then finds nothing to remove.
    act(() => vi.advanceTimersByTime(5000));
    expect(texts()).toEqual([]);
  });

  it("ignores a dismiss of an id that is gone", () => {
    const before = toastStore.getState().toasts;
    toastStore.getState().dismiss(999);
    expect(toastStore.getState().toasts).toBe(before);
  });
});
