import { describe, expect, it } from 'vitest';
import { createApiClient } from './api-client';
import { PAGE_VERSION, SERVICE_BASE_URL } from './constants';
import { createPageShell, subscriptionEnd } from './shell';
import { deferred } from './testing/deferred';
import { createFakeShell } from './testing/fake-shell';
import { settlePromises } from './testing/manual-clock';
import { heartbeatOk } from './testing/fixtures';

describe('the page shell', () => {
  it('without the bridge fails commands with "shell unavailable" and runs outside the shell', async () => {
    const shell = createPageShell(null);
    await expect(shell.invoke('hide_window')).rejects.toBe('shell unavailable');
    await expect(shell.listen('match-reset', () => undefined)).rejects.toBe('shell unavailable');
    expect(shell.insideShell).toBe(false);
  });

  it('routes commands, events and the service client HTTP through the bridge it is given', async () => {
    const fake = createFakeShell();
    fake.handle('plugin:app|version', () => PAGE_VERSION);
    fake.serveHttp(() => ({ status: 200, body: heartbeatOk }));
    const shell = createPageShell(fake);
    expect(shell.insideShell).toBe(true);

    const seen: unknown[] = [];
    const unlisten = await shell.listen('overlay-escape', (event) => seen.push(event));
    fake.emit('overlay-escape', null);
    unlisten();
    fake.emit('overlay-escape', null);
    expect(seen).toEqual([{ event: 'overlay-escape', payload: null }]);

    expect(await shell.invoke('plugin:app|version')).toBe('1.0.6');
    const api = createApiClient({ transport: shell.http, orluId: null });
    expect(await api.sendHeartbeat({ app_version: '1.0.6' })).toEqual(heartbeatOk);
    expect(fake.httpRequests().map((request) => request.url)).toEqual([
      new URL('api/v1/client/heartbeat', SERVICE_BASE_URL.endsWith('/') ? SERVICE_BASE_URL : `${SERVICE_BASE_URL}/`).toString(),
    ]);
    const commands = fake.commandsCalled();
    expect(commands.slice(0, 3)).toEqual(['plugin:app|version', 'plugin:http|fetch', 'plugin:http|fetch_send']);
    expect(new Set(commands.slice(3))).toEqual(new Set(['plugin:http|fetch_read_body']));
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
