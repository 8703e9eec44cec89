#!/usr/bin/env node
// Counts test results for scripts/test-all: prints "PASSED FAILED SKIPPED" for one report.
//   count-results.mjs junit FILE   ctest's --output-junit report
//   count-results.mjs vitest FILE  Vitest's JSON report
// A test that ctest could not run (no executable, a failed fixture) counts as failed, one that
// it skipped (GTEST_SKIP, disabled) as skipped; Vitest's skipped and todo tests as skipped.
import { readFileSync } from "node:fs";

// ctest also marks a test whose executable is missing as <skipped>: only its own skip reasons
// count as skipped.
const kSkipReason = /<skipped message="(SKIP_REGULAR_EXPRESSION_MATCHED|SKIP_RETURN_CODE=)/;

export function countJunit(xml) {
  const counts = { passed: 0, failed: 0, skipped: 0 };
  // Each <testcase ...> element up to its end, or self-closed.
  const cases = xml.match(/<testcase\b[\s\S]*?(?:\/>|<\/testcase>)/g) ?? [];
  for (const element of cases) {
    const status = /\bstatus="([^"]*)"/.exec(element)?.[1] ?? "";
    if (status === "run" && !/<failure\b/.test(element)) {
      counts.passed += 1;
    } else if (status === "disabled" || (status === "notrun" && kSkipReason.test(element))) {
      counts.skipped += 1;
    } else {
      counts.failed += 1;
    }
  }
  return counts;
}

export function countVitest(report) {
  const failed = report.numFailedTests ?? 0;
  return {
    passed: report.numPassedTests ?? 0,
    // A run that failed with no failing test (a file that did not load) still fails once.
    failed: failed + (report.success === false && failed === 0 ? 1 : 0),
    skipped: (report.numPendingTests ?? 0) + (report.numTodoTests ?? 0),
  };
}

const [kind, file] = process.argv.slice(2);
if (kind !== undefined) {
  const text = readFileSync(file, "utf8");
  const counts = kind === "junit" ? countJunit(text) : countVitest(JSON.parse(text));
  console.log(`${counts.passed} ${counts.failed} ${counts.skipped}`);
}
