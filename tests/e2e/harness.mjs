// A small test runner that writes a Vitest-style JSON report.
import { writeFileSync } from "node:fs";

const tests = [];
export function test(name, fn) {
  tests.push({ name, fn });
}

// JSON text with object members sorted: member order does not survive the WebDriver wire.
function canonical(value) {
  return JSON.stringify(value, (_key, v) =>
    v && typeof v === "object" && !Array.isArray(v) ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : 1))) : v,
  );
}

export function expectEqual(actual, expected, what = "value") {
  const a = canonical(actual);
  const e = canonical(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

export async function waitFor(check, what, timeoutMs = 15000, stepMs = 100) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
    await new Promise((r) => setTimeout(r, stepMs));
  }
}

// Runs the tests in order; a failed test does not stop the later ones.
export async function runAll(reportPath, { before, after } = {}) {
  const results = [];
  let setupError = null;
  try {
    if (before) await before();
  } catch (error) {
    setupError = error;
  }
  for (const { name, fn } of tests) {
    const started = Date.now();
    try {
      if (setupError) throw setupError;
      await fn();
      results.push({ title: name, status: "passed", duration: Date.now() - started, failureMessages: [] });
      console.log(`✓ ${name}`);
    } catch (error) {
      results.push({ title: name, status: "failed", duration: Date.now() - started, failureMessages: [String(error?.stack ?? error)] });
      console.log(`✗ ${name}\n  ${error?.stack ?? error}`);
    }
  }
  try {
    if (after) await after();
  } catch (error) {
    console.log(`after: ${error?.stack ?? error}`);
  }
  const failed = results.filter((r) => r.status === "failed").length;
  const report = {
    numTotalTests: results.length,
    numPassedTests: results.length - failed,
    numFailedTests: failed,
    success: failed === 0 && results.length > 0,
    testResults: [{ name: "tests/e2e/shell.e2e.mjs", status: failed ? "failed" : "passed", assertionResults: results }],
  };
  writeFileSync(reportPath, JSON.stringify(report, null, 2));
  console.log(`${report.numPassedTests} passed, ${failed} failed`);
  return report.success;
}
