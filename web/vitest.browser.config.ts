// The browser tests: the built page in WebKitGTK's MiniBrowser under Xvfb (see browser-tests/harness.ts).
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    environment: 'node',
    include: ['browser-tests/**/*.test.ts'],
    fileParallelism: false,
    // Safety nets far above a loaded machine's slowest test and start-up (two page builds, Xvfb,
    // WebKitWebDriver and MiniBrowser); every wait in a test ends on its condition.
    testTimeout: 300_000,
    hookTimeout: 300_000,
  },
});
