// An update adapter and offers whose answers the test gives by hand.
import type { UpdateDownloadEvent } from '../../shell/backend-records';
import type { AvailableUpdate, UpdateAdapter } from '../update-controller';
import { deferred, type Deferred } from '../../service/testing/deferred';

/** An offer whose downloads the test drives: `emit` reports progress, `done` ends the download. */
export function scriptedUpdate(fields: Partial<AvailableUpdate> = {}) {
  const downloads: Array<{ emit(event: UpdateDownloadEvent): void; done: Deferred<void> }> = [];
  let closed = 0;
  const update: AvailableUpdate = {
    currentVersion: '1.0.6',
    version: '1.0.7',
    date: null,
    body: '  Быстрее  ',
    rawJson: {},
    downloadAndInstall(onEvent) {
      const done = deferred<void>();
      downloads.push({ emit: onEvent, done });
      return done.promise;
    },
    async close() {
      closed += 1;
    },
    ...fields,
  };
  return { update, downloads, closedCount: () => closed };
}

/** Each check and version request waits for the test; `answerCheck`/`failCheck` settle the latest. */
export function scriptedUpdateAdapter() {
  const checks: Array<Deferred<AvailableUpdate | null>> = [];
  const versions: Array<Deferred<string>> = [];
  let relaunches = 0;
  let relaunchAnswer: () => Promise<void> = () => new Promise(() => undefined);
  const adapter: UpdateAdapter = {
    currentVersion: () => {
      const version = deferred<string>();
      versions.push(version);
      return version.promise;
    },
    check: () => {
      const check = deferred<AvailableUpdate | null>();
      checks.push(check);
      return check.promise;
    },
    relaunch: () => {
      relaunches += 1;
      return relaunchAnswer();
    },
  };
  return {
    adapter,
    checks,
    answerCheck(update: AvailableUpdate | null, version = '1.0.6') {
      versions.at(-1)?.resolve(version);
      checks.at(-1)?.resolve(update);
    },
    failCheck(failure: unknown) {
      versions.at(-1)?.resolve('1.0.6');
      checks.at(-1)?.reject(failure);
    },
    relaunches: () => relaunches,
    failRelaunch(text: string) {
      relaunchAnswer = () => Promise.reject(text);
    },
  };
}
