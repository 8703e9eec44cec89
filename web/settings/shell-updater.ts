// The update controller's adapter over the shell: the application version, the updater's check,
// download and install with progress events, the release of an offer, and the restart.
import type { UpdateCheckAnswer } from '../shell/backend-records';
import { updateProgressEventName } from '../shell/bridge-map';
import type { Clock } from '../service/clock';
import type { ShellBridge } from '../service/shell';
import { withUpdateTimeout, type AvailableUpdate, type UpdateAdapter } from './update-controller';

export function createShellUpdateAdapter(shell: ShellBridge, clock: Clock): UpdateAdapter {
  let downloads = 0;

  const check = async (timeoutMs: number): Promise<UpdateCheckAnswer | null> => {
    let gaveUp = false;
    const answer = shell.invoke('plugin:updater|check', { timeoutMs });
    // An offer that arrives after the page gave up is released at once.
    answer.then(
      (late) => {
        if (gaveUp && late) release(late.rid).catch(() => undefined);
      },
      () => undefined,
    );
    return withUpdateTimeout(clock, timeoutMs, answer, () => {
      gaveUp = true;
    });
  };

  const release = (rid: number) => shell.invoke('plugin:resources|close', { rid }).then(() => undefined);

  function offer(answer: UpdateCheckAnswer): AvailableUpdate {
    let rid = answer.rid;
    let released = false;
    return {
      currentVersion: answer.currentVersion,
      version: answer.version,
      date: answer.date,
      body: answer.body,
      rawJson: answer.rawJson,
      async downloadAndInstall(onEvent, timeoutMs) {
        if (released) {
          // The shell forgot a released offer: ask again for the same version before downloading.
          const again = await check(timeoutMs);
          if (!again || again.version !== answer.version) {
            if (again) void release(again.rid).catch(() => undefined);
            throw 'the update is no longer offered';
          }
          rid = again.rid;
          released = false;
        }
        downloads += 1;
        const event = updateProgressEventName(downloads);
        const unlisten = await shell.listen(event, (progress) => onEvent(progress.payload));
        try {
          await shell.invoke('plugin:updater|download_and_install', { rid, onEvent: event, timeoutMs });
        } finally {
          unlisten();
        }
      },
      async close() {
        if (released) return;
        released = true;
        await release(rid);
      },
    };
  }

  return {
    currentVersion: () => shell.invoke('plugin:app|version'),
    async check(timeoutMs) {
      const answer = await check(timeoutMs);
      return answer ? offer(answer) : null;
    },
    relaunch: () => shell.invoke('plugin:process|restart').then(() => undefined),
  };
}
