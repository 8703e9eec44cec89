// Small scheduling helpers of the match screen: the keys of forced insight refreshes already
// scheduled in the current match, named one-shot timers that undo short-lived marks, and the
// poller whose rhythm adapts to each run (the game-state poll).
import type { Clock, TimerId } from '../service/clock';

export class RefreshKeySet {
  private matchIdValue: number | null = null;
  private readonly keys = new Set<string>();

  get matchId(): number | null {
    return this.matchIdValue;
  }

  /** A different match (or none) forgets every key. */
  activate(matchId: number | null): void {
    if (matchId === this.matchIdValue) return;
    this.matchIdValue = matchId;
    this.keys.clear();
  }

  has(key: string): boolean {
    return this.keys.has(key);
  }

  add(key: string): void {
    this.keys.add(key);
  }

  size(): number {
    return this.keys.size;
  }
}

export const TIMER_DELAYS_MS = {
  copy: 1_500,
  toast: 2_600,
  'native-settings-copy': 1_500,
} as const;

export class KeyedTimers {
  private readonly timers = new Map<string, TimerId>();

  constructor(private readonly clock: Clock) {}

  /** Replaces a pending timer of the same name; the name is forgotten before the action runs. */
  schedule(name: string, action: () => void, delayMs: number): void {
    this.cancel(name);
    const id = this.clock.setTimeout(() => {
      this.timers.delete(name);
      action();
    }, delayMs);
    this.timers.set(name, id);
  }

  cancel(name: string): void {
    const id = this.timers.get(name);
    if (id === undefined) return;
    this.clock.clearTimeout(id);
    this.timers.delete(name);
  }

  cancelPrefix(prefix: string): void {
    for (const name of [...this.timers.keys()]) if (name.startsWith(prefix)) this.cancel(name);
  }

  clear(): void {
    for (const name of [...this.timers.keys()]) this.cancel(name);
  }

  size(): number {
    return this.timers.size;
  }
}

export interface AdaptivePoller {
  wake(): void;
  stop(): void;
}

/** Runs `task` at once and then after `delay()` from each run's end; a wake runs it as soon as possible. */
export function createAdaptivePoller(task: () => Promise<void>, delay: () => number, clock: Clock): AdaptivePoller {
  let active = true;
  let running = false;
  let wakePending = false;
  let timer: TimerId | null = null;

  const cancelTimer = () => {
    if (timer !== null) clock.clearTimeout(timer);
    timer = null;
  };
  const run = async () => {
    if (!active || running) return;
    running = true;
    try {
      await task();
    } catch {
      // A pass reports nothing outward; the rhythm goes on.
    }
    running = false;
    if (active) {
      const wait = wakePending ? 0 : delay();
      timer = clock.setTimeout(() => {
        timer = null;
        void run();
      }, wait);
    }
    wakePending = false;
  };
  void run();
  return {
    wake() {
      if (!active) return;
      if (running) {
        wakePending = true;
        return;
      }
      cancelTimer();
      void run();
    },
    stop() {
      active = false;
      cancelTimer();
    },
  };
}
