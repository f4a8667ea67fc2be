import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { isMacUserAgent, TitleBar } from "./TitleBar";

vi.mock("../shell", () => import("../test/shellMock"));

describe("TitleBar", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15", true],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", false],
    ["something MAC", true],
  ])("isMacUserAgent(%s) is %s", (userAgent, mac) => {
    expect(isMacUserAgent(userAgent)).toBe(mac);
  });

  it("leaves room for the system's controls on a Mac and draws no window buttons", () => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)");
    render(<TitleBar onAir={false} black={false} />);
    expect(screen.getByRole("banner")).toHaveClass("pl-[84px]");
    expect(screen.queryByRole("button", { name: "Cerrar" })).not.toBeInTheDocument();
    expect(screen.getByText("Sin servicio abierto")).toHaveAttribute("data-drag-region");
    expect(screen.getByRole("banner")).toHaveAttribute("data-drag-region");
    expect(screen.getByRole("button", { name: "Acerca de Orlenta" })).not.toHaveAttribute("data-drag-region");
  });
});
