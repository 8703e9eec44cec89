// One full match intake: from "match-id-detected" to ten live rows with their insights, the service
// answering at once in-process (run: npx vitest bench --run match/match-intake.bench.ts).
import { bench, describe } from 'vitest';
import { matchDetected, MATCH, screenHarness } from './testing/screen-harness';

async function intakeOnce(): Promise<void> {
  const h = screenHarness({ start: false });
  h.gsiSnapshot.value = { provider: { name: 'Dota 2' } };
  h.screen.start();
  await h.clock.flush();
  matchDetected(h, MATCH);
  // Everything settles in microtasks; the bound only turns a regression into a failure.
  for (let turn = 0; h.screen.getSnapshot().insights.status !== 'ready' || h.screen.view.rows.length !== 10; turn += 1) {
    if (turn > 100_000) throw new Error('the intake did not complete');
    await Promise.resolve();
  }
  h.screen.dispose();
}

describe('match intake', () => {
  bench('event to ten rows with insights', intakeOnce, { iterations: 200, warmupIterations: 20 });
});
