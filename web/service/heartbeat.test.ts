import { afterEach, describe, expect, it, vi } from 'vitest';
import { HeartbeatSender, type HeartbeatAdapter } from './heartbeat';
import type { HeartbeatRequest, HeartbeatResponse } from './records';
import { heartbeatOk } from './testing/fixtures';
import { ManualClock } from './testing/manual-clock';

const FINGERPRINT = 'ab'.repeat(32);

interface Options {
  version?: () => Promise<unknown>;
  fingerprint?: () => Promise<unknown>;
  /** Each send's answer; by default the service answers at once. */
  respond?: (payload: HeartbeatRequest, signal: AbortSignal) => Promise<HeartbeatResponse>;
}

function harness(options: Options = {}) {
  const clock = new ManualClock(0);
  const sends: { at: number; payload: HeartbeatRequest }[] = [];
  const lines: string[] = [];
  const lookups = { version: 0, fingerprint: 0 };
  const adapter: HeartbeatAdapter = {
    getAppVersion: () => {
      lookups.version += 1;
      return (options.version ?? (async () => '1.0.6'))();
    },
    getFingerprint: () => {
      lookups.fingerprint += 1;
      return (options.fingerprint ?? (async () => FINGERPRINT))();
    },
    send: (payload, signal) => {
      sends.push({ at: clock.now(), payload });
      return (options.respond ?? (async () => heartbeatOk))(payload, signal);
    },
    info: (line) => lines.push(`info ${line}`),
    warn: (line) => lines.push(`warn ${line}`),
  };
  const sender = new HeartbeatSender(adapter, clock);
  return { clock, sender, sends, lines, lookups, times: () => sends.map((send) => send.at) };
}

// Sends that the test answers by hand, honouring cancellation like the client does.
function manualAnswers() {
  const open: { resolve: (r: HeartbeatResponse) => void; reject: (e: unknown) => void }[] = [];
  const respond = (_: HeartbeatRequest, signal: AbortSignal) =>
    new Promise<HeartbeatResponse>((resolve, reject) => {
      open.push({ resolve, reject });
      signal.addEventListener('abort', () => reject(new Error('cancelled')), { once: true });
    });
  return { open, respond };
}

describe('heartbeat timeline', () => {
  it('sends at 3 s and then every 60 s after the start', async () => {
    const { clock, sender, times } = harness();
    sender.start();
    sender.start();
    await clock.advance(59_000);
    expect(times()).toEqual([3000]);
    await clock.advance(181_000);
    expect(times()).toEqual([3000, 60_000, 120_000, 180_000, 240_000]);
  });

  it('adds a send 1 s after an account change, moved by a later change', async () => {
    const { clock, sender, sends, times } = harness();
    sender.start();
    await clock.advance(20_000);
    sender.setDotaAccountId(86745912);
    await clock.advance(2_000);
    sender.setDotaAccountId(86745912);
    await clock.advance(2_000);
    expect(times()).toEqual([3000, 21_000]);
    expect(sends[1]?.payload.dota_account_id).toBe(86745912);

    sender.setDotaAccountId(5);
    await clock.advance(500);
    sender.setDotaAccountId(6);
    await clock.advance(5_000);
    expect(times()).toEqual([3000, 21_000, 25_500]);
    expect(sends[2]?.payload.dota_account_id).toBe(6);
  });

  it.each<[string, unknown]>([
    ['null', null],
    ['0', 0],
    ['a fraction', 1.5],
    ['text', '5'],
    ['above the safe range', 2 ** 53],
  ])('only stores an account change to %s', async (_, value) => {
    const { clock, sender, sends, times } = harness();
    sender.setDotaAccountId(7);
    sender.start();
    await clock.advance(4_000);
    sender.setDotaAccountId(value);
    await clock.advance(10_000);
    expect(times()).toEqual([3000]);
    await clock.advance(50_000);
    expect(sends[1]?.payload).not.toHaveProperty('dota_account_id');
  });

  it('turns a burst during one send into one extra send 1 s after it ends', async () => {
    const answers = manualAnswers();
    const { clock, sender, times } = harness({ respond: answers.respond });
    sender.start();
    await clock.advance(3_000);
    const first = sender.sendNow();
    void sender.sendNow();
    void sender.sendNow();
    await clock.advance(2_000);
    answers.open[0]?.resolve(heartbeatOk);
    await first;
    await clock.advance(999);
    expect(times()).toEqual([3000]);
    await clock.advance(1);
    expect(times()).toEqual([3000, 6000]);
  });

  it('writes nothing for a send stopped midway and fires no timer afterwards', async () => {
    const answers = manualAnswers();
    const { clock, sender, lines, times } = harness({ respond: answers.respond });
    sender.start();
    await clock.advance(3_000);
    sender.setDotaAccountId(9);
    void sender.sendNow();
    sender.stop();
    sender.stop();
    answers.open[0]?.resolve(heartbeatOk);
    await clock.advance(300_000);
    expect([times(), lines, clock.pendingTimers()]).toEqual([[3000], [], 0]);
    expect(sender.getSnapshot()).toEqual({ lastResponse: null, blocked: false });
  });

  it('starts a new generation with a fresh first send, not held up by a cancelled one that hangs', async () => {
    // Answers that ignore the cancellation, as from a transport that cannot cancel.
    const open: ((response: HeartbeatResponse) => void)[] = [];
    const respond = () => new Promise<HeartbeatResponse>((resolve) => open.push(resolve));
    const { clock, sender, lines, times } = harness({ respond });
    sender.start();
    await clock.advance(3_000);
    sender.stop();
    sender.start();
    await clock.advance(3_000);
    expect(times()).toEqual([3000, 6000]);
    open[0]?.({ ...heartbeatOk, user_number: 1 });
    open[1]?.(heartbeatOk);
    await clock.flush();
    expect(lines).toEqual(['info [heartbeat] ok user=12 device=3 blocked=false fingerprint=available dota_id=unavailable']);
  });
});

describe('heartbeat content and lines', () => {
  it('logs each answer and the blocked mark', async () => {
    let blocked = false;
    const { clock, sender, lines } = harness({ respond: async () => ({ ...heartbeatOk, blocked }) });
    sender.start();
    await clock.advance(3_000);
    blocked = true;
    sender.setDotaAccountId(77);
    await clock.advance(1_000);
    expect(lines).toEqual([
      'info [heartbeat] ok user=12 device=3 blocked=false fingerprint=available dota_id=unavailable',
      'info [heartbeat] ok user=12 device=3 blocked=true fingerprint=available dota_id=attached',
      'warn [heartbeat] client is marked blocked; enforcement is not enabled',
    ]);
    expect(sender.getSnapshot()).toEqual({ lastResponse: { ...heartbeatOk, blocked: true }, blocked: true });
  });

  it('warns on a failed send and keeps its timers', async () => {
    let fail = true;
    const { clock, sender, lines, times } = harness({
      respond: async () => {
        if (fail) throw new Error('HTTP 500');
        return heartbeatOk;
      },
    });
    sender.start();
    await clock.advance(3_000);
    fail = false;
    await clock.advance(57_000);
    expect(times()).toEqual([3000, 60_000]);
    expect(lines).toEqual([
      'warn [heartbeat] request failed; next scheduled heartbeat will retry',
      'info [heartbeat] ok user=12 device=3 blocked=false fingerprint=available dota_id=unavailable',
    ]);
  });

  it.each<[string, Options, HeartbeatRequest]>([
    ['both known, version trimmed', { version: async () => ' 1.0.6 ' }, { device_fingerprint_hash: FINGERPRINT, app_version: '1.0.6' }],
    ['a null fingerprint', { fingerprint: async () => null }, { app_version: '1.0.6' }],
    ['a 63-digit fingerprint', { fingerprint: async () => 'a'.repeat(63) }, { app_version: '1.0.6' }],
    ['an upper-case fingerprint', { fingerprint: async () => FINGERPRINT.toUpperCase() }, { app_version: '1.0.6' }],
    ['a failed fingerprint lookup', { fingerprint: () => Promise.reject('no machine id') }, { app_version: '1.0.6' }],
    ['a blank version', { version: async () => '   ' }, { device_fingerprint_hash: FINGERPRINT }],
    ['a failed version lookup', { version: () => Promise.reject('denied') }, { device_fingerprint_hash: FINGERPRINT }],
  ])('metadata: %s, looked up once', async (_, options, payload) => {
    const { clock, sender, sends, lookups } = harness(options);
    sender.start();
    await clock.advance(120_000);
    expect(sends.map((send) => send.payload)).toEqual([payload, payload, payload]);
    expect(lookups).toEqual({ version: 1, fingerprint: 1 });
  });

  it('ignores sendNow while stopped', async () => {
    const { sender, sends } = harness();
    await sender.sendNow();
    expect(sends).toHaveLength(0);
  });
});

describe('heartbeat on the page clock', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('follows fake timers installed after the sender was made', async () => {
    const sends: number[] = [];
    const sender = new HeartbeatSender({
      getAppVersion: async () => '1.0.6',
      getFingerprint: async () => null,
      send: async () => {
        sends.push(Date.now());
        return heartbeatOk;
      },
      info: () => undefined,
      warn: () => undefined,
    });
    vi.useFakeTimers({ now: 0 });
    sender.start();
    await vi.advanceTimersByTimeAsync(2_999);
    expect(sends).toEqual([]);
    await vi.advanceTimersByTimeAsync(57_001);
    expect(sends).toEqual([3000, 60_000]);
    sender.stop();
    expect(vi.getTimerCount()).toBe(0);
  });
});
