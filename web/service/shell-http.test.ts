import { describe, expect, it } from 'vitest';
import { createApiClient } from './api-client';
import { ApiTimeoutError } from './errors';
import { createShellAdapter } from './shell';
import { never } from './testing/fake-http';
import { createFakeShell } from './testing/fake-shell';
import { heartbeatOk } from './testing/fixtures';
import { ManualClock } from './testing/manual-clock';

const URL_ = 'https://svc.test/api/v1/client/heartbeat';

function setup(...args: Parameters<ReturnType<typeof createFakeShell>['serveHttp']>) {
  const fake = createFakeShell();
  fake.serveHttp(...args);
  const shell = createShellAdapter(fake);
  return { fake, shell };
}

describe('HTTP through the shell', () => {
  it('sends the request and reads a chunked UTF-8 body', async () => {
    const body = JSON.stringify({ name: 'Пётр 🙂', n: 1 });
    const { fake, shell } = setup(() => ({ status: 201, headers: { 'Retry-After': '3', 'X-A': 'b' }, rawBody: body }), 3);
    const response = await shell.http(URL_, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: '{"a":1}',
      signal: new AbortController().signal,
    });
    expect([response.status, response.headers.get('retry-after'), response.headers.get('missing')]).toEqual([201, '3', null]);
    expect(await response.text()).toBe(body);
    expect(fake.calls[0]).toEqual({
      command: 'plugin:http|fetch',
      args: { method: 'POST', url: URL_, headers: [['content-type', 'application/json']], body: '{"a":1}', timeoutMs: null },
    });
    expect(fake.calls[1]).toEqual({ command: 'plugin:http|fetch_send', args: { rid: 1 } });
    expect(fake.commandsCalled('plugin:http|fetch_read_body').length).toBeGreaterThan(3);
  });

  it('sends a GET with a null body', async () => {
    const { fake, shell } = setup(() => ({ status: 204 }));
    const response = await shell.http(URL_, { method: 'GET', headers: {}, signal: new AbortController().signal });
    expect(await response.text()).toBe('');
    expect(fake.calls[0]?.args).toMatchObject({ method: 'GET', body: null, headers: [] });
  });

  it('cancels a pending send when the signal aborts', async () => {
    const { fake, shell } = setup(never);
    const controller = new AbortController();
    const sent = shell.http(URL_, { method: 'GET', headers: {}, signal: controller.signal }).catch((e: unknown) => e);
    await new Promise((resolve) => setTimeout(resolve, 0));
    controller.abort(new ApiTimeoutError());
    expect(await sent).toBeInstanceOf(ApiTimeoutError);
    expect(fake.calls.filter((call) => call.command === 'plugin:http|fetch_cancel')).toEqual([
      { command: 'plugin:http|fetch_cancel', args: { rid: 1 } },
    ]);
  });

  it('sends nothing for a signal aborted before the call', async () => {
    const { fake, shell } = setup(never);
    const controller = new AbortController();
    controller.abort();
    await expect(shell.http(URL_, { method: 'GET', headers: {}, signal: controller.signal })).rejects.toThrow();
    expect(fake.calls).toHaveLength(0);
  });

  it('cancels the body when the signal aborts during the read, and releases an unread body', async () => {
    const { fake, shell } = setup(() => ({ status: 200, rawBody: 'x'.repeat(40) }), 4);
    const controller = new AbortController();
    let reads = 0;
    fake.handle('plugin:http|fetch_read_body', () => {
      reads += 1;
      if (reads === 2) controller.abort();
      return { data: btoa('xxxx'), done: false };
    });
    const response = await shell.http(URL_, { method: 'GET', headers: {}, signal: controller.signal });
    await expect(response.text()).rejects.toThrow();
    expect(fake.commandsCalled('plugin:http|fetch_cancel_body')).toHaveLength(1);

    const unread = await shell.http(URL_, { method: 'GET', headers: {}, signal: new AbortController().signal });
    unread.discard?.();
    unread.discard?.();
    expect(fake.commandsCalled('plugin:http|fetch_cancel_body')).toHaveLength(2);
  });

  it('rejects a body that is not UTF-8', async () => {
    const { fake, shell } = setup(() => ({ status: 200 }));
    fake.handle('plugin:http|fetch_read_body', () => ({ data: btoa('\xff\xfe'), done: true }));
    const response = await shell.http(URL_, { method: 'GET', headers: {}, signal: new AbortController().signal });
    await expect(response.text()).rejects.toThrow();
  });

  it('serves the service client end to end, with the scope refusal as unavailable', async () => {
    const { fake, shell } = setup(() => ({ status: 200, body: heartbeatOk }));
    const api = createApiClient({ baseUrl: 'https://svc.test', transport: shell.http, orluId: null, clock: new ManualClock() });
    expect(await api.sendHeartbeat({ app_version: '1.0.6' })).toEqual(heartbeatOk);
    fake.handle('plugin:http|fetch', (args) => {
      throw `url not allowed on the configured scope: ${String(args?.['url'])}`;
    });
    await expect(api.sendHeartbeat({})).rejects.toHaveProperty('name', 'ApiUnavailableError');
  });
});
