import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { OrlentaLogo } from "./OrlentaLogo";

describe("OrlentaLogo", () => {
  it.each([
    [{}, 24, "shrink-0"],
    [{ height: 84, glow: true }, 84, "animate-glow shrink-0"],
    [{ height: 64, className: " mx-auto " }, 64, "shrink-0 mx-auto"],
  ])("draws %j", (props, height, classes) => {
    render(<OrlentaLogo {...props} />);
    const logo = screen.getByRole("img", { name: "Orlenta" });
    expect(logo).toHaveAttribute("height", String(height));
    expect(Number(logo.getAttribute("width"))).toBeCloseTo((height * 1176) / 226, 6);
    expect(logo.getAttribute("class")).toBe(classes);
    expect(logo.getAttribute("viewBox")).toBe("0 0 1176 226");
    const [gray, gold] = Array.from(logo.querySelectorAll("path"));
    expect(gray.style.fill).toBe("var(--orl-logo-gray, #C8C8C8)");
    expect(gold.getAttribute("fill")).toBe("#D4A76A");
    expect(gold.getAttribute("transform")).toBe("translate(894 53) scale(0.0665)");
  });
});
