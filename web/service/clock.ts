// Time for the service client and the heartbeat: the page uses the web view's timers; tests drive a
// manual clock (testing/manual-clock.ts) instead of waiting.
export type TimerId = object | number;

export interface Clock {
  /** Milliseconds since the Unix epoch. */
  now(): number;
  setTimeout(callback: () => void, delayMs: number): TimerId;
  clearTimeout(id: TimerId): void;
  setInterval(callback: () => void, periodMs: number): TimerId;
  clearInterval(id: TimerId): void;
}

type GlobalTimerId = Parameters<typeof globalThis.clearTimeout>[0];

// Reads the globals at each call so that timers replaced after load (fake timers) are honoured.
export const systemClock: Clock = {
  now: () => Date.now(),
  setTimeout: (callback, delayMs) => globalThis.setTimeout(callback, delayMs),
  clearTimeout: (id) => globalThis.clearTimeout(id as GlobalTimerId),
  setInterval: (callback, periodMs) => globalThis.setInterval(callback, periodMs),
  clearInterval: (id) => globalThis.clearInterval(id as GlobalTimerId),
};
