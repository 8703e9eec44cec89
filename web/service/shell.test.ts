import { describe, expect, it } from 'vitest';
import { api } from './api-client';
import { PAGE_VERSION, SERVICE_BASE_URL } from './constants';
import { pageHeartbeatAdapter } from './heartbeat';
import { connectShell, pageShell, runsInsideShell, subscriptionEnd } from './shell';
import { deferred } from './testing/deferred';
import { createFakeShell } from './testing/fake-shell';
import { settlePromises } from './testing/manual-clock';
import { heartbeatOk } from './testing/fixtures';

// One file, in order: the page before and after its start connects the bridge.
describe('the page shell', () => {
  it('fails commands with "shell unavailable" until the bridge is connected', async () => {
    await expect(pageShell().invoke('hide_window')).rejects.toBe('shell unavailable');
    await expect(pageShell().listen('match-reset', () => undefined)).rejects.toBe('shell unavailable');
    expect(runsInsideShell()).toBe(false);
  });

  it('routes commands, events and the shared client through the connected bridge', async () => {
    const fake = createFakeShell();
    fake.handle('plugin:app|version', () => PAGE_VERSION);
    fake.handle('get_device_fingerprint_hash', () => null);
    fake.serveHttp(() => ({ status: 200, body: heartbeatOk }));
    connectShell(fake);

    const seen: unknown[] = [];
    const unlisten = await pageShell().listen('overlay-escape', (event) => seen.push(event));
    fake.emit('overlay-escape', null);
    unlisten();
    fake.emit('overlay-escape', null);
    expect(seen).toEqual([{ event: 'overlay-escape', payload: null }]);

    expect(await pageHeartbeatAdapter.getAppVersion()).toBe('1.0.6');
    expect(await pageHeartbeatAdapter.getFingerprint()).toBeNull();
    expect(await api.sendHeartbeat({ app_version: '1.0.6' })).toEqual(heartbeatOk);
    expect(fake.httpRequests().map((request) => request.url)).toEqual([
      new URL('api/v1/client/heartbeat', SERVICE_BASE_URL.endsWith('/') ? SERVICE_BASE_URL : `${SERVICE_BASE_URL}/`).toString(),
    ]);
    const commands = fake.commandsCalled();
    expect(commands.slice(0, 4)).toEqual([
      'plugin:app|version',
      'get_device_fingerprint_hash',
      'plugin:http|fetch',
      'plugin:http|fetch_send',
    ]);
    expect(new Set(commands.slice(4))).toEqual(new Set(['plugin:http|fetch_read_body']));
  });

  it.each([
    ['a bridge the shell injected', true],
    ['the stand-in of a plain browser', false],
  ])('runs inside the shell only with %s', (_name, inside) => {
    connectShell(createFakeShell(), inside);
    expect(runsInsideShell()).toBe(inside);
  });
});

describe('subscriptionEnd', () => {
  const flush = settlePromises;

  it.each([
    ['after the registration', true],
    ['while it is still being registered', false],
  ])('ends the subscription once when called %s', async (_name, registeredFirst) => {
    const registering = deferred<() => void>();
    let stops = 0;
    const end = subscriptionEnd(registering.promise);
    if (registeredFirst) {
      registering.resolve(() => (stops += 1));
      await flush();
    }
    end();
    end();
    if (!registeredFirst) {
      expect(stops).toBe(0);
      registering.resolve(() => (stops += 1));
      await flush();
    }
    expect(stops).toBe(1);
  });

  it('leaves a live subscription alone until called, and ignores a failed registration', async () => {
    const registering = deferred<() => void>();
    let stops = 0;
    subscriptionEnd(registering.promise);
    registering.resolve(() => (stops += 1));
    await flush();
    expect(stops).toBe(0);

    const failing = deferred<() => void>();
    const end = subscriptionEnd(failing.promise);
    failing.reject('shell unavailable');
    await flush();
    expect(() => end()).not.toThrow();
  });
});
