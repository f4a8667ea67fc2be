import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { IdentifyWindow } from "./IdentifyWindow";

afterEach(() => window.history.replaceState(null, "", "/"));

describe("IdentifyWindow", () => {
  it.each([
    ["?window=identify&n=2", "2"],
    ["?window=identify", "?"],
    ["?window=identify&n=", "?"],
  ])("%s shows %s in gold over the dimmed window", (search, shown) => {
    window.history.replaceState(null, "", `/index.html${search}`);
    render(<IdentifyWindow />);
    const number = screen.getByText(shown);
    expect(number.style.color).toBe("rgb(212, 167, 106)");
    expect(number.style.fontSize).toBe("28vh");
    expect(number.parentElement!.style.background).toBe("rgba(0, 0, 0, 0.6)");
  });
});
