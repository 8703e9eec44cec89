// A clock that tests drive: time moves only in `advance`, which runs the due timers in order and
// lets the promises they start settle before the next one.
import { setImmediate as realSetImmediate } from 'node:timers';
import type { Clock, TimerId } from '../clock';

/** Lets every promise that can settle now settle (a turn of the event loop). */
export function settlePromises(): Promise<void> {
  return new Promise<void>((resolve) => realSetImmediate(resolve));
}

interface Timer {
  due: number;
  period: number | null;
  callback: () => void;
}

export class ManualClock implements Clock {
  private nowMs: number;
  private nextId = 1;
  private readonly timers = new Map<number, Timer>();

  constructor(startMs = 1_700_000_000_000) {
    this.nowMs = startMs;
  }

  now(): number {
    return this.nowMs;
  }

  setTimeout(callback: () => void, delayMs: number): TimerId {
    return this.add(callback, delayMs, null);
  }

  setInterval(callback: () => void, periodMs: number): TimerId {
    return this.add(callback, periodMs, periodMs);
  }

  clearTimeout(id: TimerId): void {
    if (typeof id === 'number') this.timers.delete(id);
  }

  clearInterval(id: TimerId): void {
    this.clearTimeout(id);
  }

  /** Timers still armed. */
  pendingTimers(): number {
    return this.timers.size;
  }

  /** Lets every promise that can settle now settle. */
  async flush(): Promise<void> {
    await settlePromises();
  }

  async advance(ms: number): Promise<void> {
    const target = this.nowMs + ms;
    await this.flush();
    for (;;) {
      const next = this.nextDue(target);
      if (next === null) break;
      const [id, timer] = next;
      this.nowMs = timer.due;
      if (timer.period === null) this.timers.delete(id);
      else timer.due += timer.period;
      timer.callback();
      await this.flush();
    }
    this.nowMs = target;
    await this.flush();
  }

  /**
   * Moves time forward by `ms` at once, as a machine waking from sleep sees it: every timer due
   * meanwhile runs once, late, in the order of its due time, and an interval counts its next run
   * from the new time. Then whatever those runs armed for now runs too. Skips the thousands of
   * steps of a long simulated stretch whose polls have nothing to show.
   */
  async jump(ms: number): Promise<void> {
    const target = this.nowMs + ms;
    await this.flush();
    this.nowMs = target;
    const due = [...this.timers].filter(([, timer]) => timer.due <= target).sort((a, b) => a[1].due - b[1].due);
    for (const [id, timer] of due) {
      if (this.timers.get(id) !== timer) continue;
      if (timer.period === null) this.timers.delete(id);
      else timer.due = target + timer.period;
      timer.callback();
      await this.flush();
    }
    await this.advance(0);
  }

  private add(callback: () => void, delayMs: number, period: number | null): number {
    const id = this.nextId;
    this.nextId += 1;
    this.timers.set(id, { due: this.nowMs + Math.max(0, delayMs), period, callback });
    return id;
  }

  private nextDue(limit: number): [number, Timer] | null {
    let best: [number, Timer] | null = null;
    for (const entry of this.timers) {
      if (entry[1].due > limit) continue;
      if (best === null || entry[1].due < best[1].due) best = entry;
    }
    return best;
  }
}
