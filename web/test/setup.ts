import "@testing-library/jest-dom/vitest";
import { beforeEach } from "vitest";

// Each test starts with the page's local storage empty, as on a first run.
beforeEach(() => localStorage.clear());
