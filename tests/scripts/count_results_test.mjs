// scripts/count-results.mjs over a ctest report holding every kind of result, and Vitest reports.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { countJunit, countVitest } from "../../scripts/count-results.mjs";

const junit = readFileSync(new URL("fixtures/ctest-junit.xml", import.meta.url), "utf8");
// ok passes; bad fails; a missing executable fails; two skips and a disabled test are skipped.
assert.deepEqual(countJunit(junit), { passed: 1, failed: 2, skipped: 3 });
assert.deepEqual(countJunit(""), { passed: 0, failed: 0, skipped: 0 });

const cases = [
  [{ numPassedTests: 5, numFailedTests: 0, numPendingTests: 2, numTodoTests: 1, success: true },
   { passed: 5, failed: 0, skipped: 3 }],
  [{ numPassedTests: 5, numFailedTests: 2, numPendingTests: 0, numTodoTests: 0, success: false },
   { passed: 5, failed: 2, skipped: 0 }],
  // A test file that fails to load has no failing test but fails the run.
  [{ numPassedTests: 5, numFailedTests: 0, numPendingTests: 0, numTodoTests: 0, success: false },
   { passed: 5, failed: 1, skipped: 0 }],
];
for (const [report, expected] of cases) {
  assert.deepEqual(countVitest(report), expected);
}
console.log("count-results: all cases pass");
