import { afterEach, describe, expect, it, vi } from 'vitest';
import { HEARTBEAT_STARTUP_DELAY_MS } from '../service/heartbeat';
import { deferred } from '../service/testing/deferred';
import { createFakeShell } from '../service/testing/fake-shell';
import type { RecordedRequest } from '../service/testing/fake-http';
import { heartbeatOk } from '../service/testing/fixtures';
import { createPageServices } from './page-services';

const ID = '7f1d2c3b-4a5e-4f60-8a7b-9c0d1e2f3a4b';

afterEach(() => {
  vi.useRealTimers();
});

describe('the page composition root', () => {
  it('builds the client, the heartbeat and the installation ID over the one shell it was given', async () => {
    vi.useFakeTimers();
    const shell = createFakeShell();
    shell.handle('initialize_installation_id', () => ID.toUpperCase());
    shell.handle('plugin:app|version', () => '1.0.6');
    shell.handle('get_device_fingerprint_hash', () => null);
    const sent = deferred<RecordedRequest>();
    shell.serveHttp((request) => {
      sent.resolve(request);
      return { status: 200, body: heartbeatOk };
    });
    const services = createPageServices(shell);
    expect(services.insideShell).toBe(true);
    expect(await services.initInstallationId()).toBe(ID);

    services.heartbeat.start();
    await vi.advanceTimersByTimeAsync(HEARTBEAT_STARTUP_DELAY_MS);
    const request = await sent.promise;
    services.heartbeat.stop();
    expect(new URL(request.url).pathname).toBe('/api/v1/client/heartbeat');
    expect(request.headers['X-Orlu-ID']).toBe(ID);
    expect(JSON.parse(request.body ?? '{}')).toEqual({ app_version: '1.0.6' });
    expect(shell.commandsCalled().slice(0, 4)).toEqual([
      'initialize_installation_id',
      'plugin:app|version',
      'get_device_fingerprint_hash',
      'plugin:http|fetch',
    ]);
  });

  it('outside the shell starts nothing by itself and its commands fail', async () => {
    const services = createPageServices(null);
    expect(services.insideShell).toBe(false);
    await expect(services.initInstallationId()).rejects.toBe('shell unavailable');
    await expect(services.window.hideWindow()).rejects.toBe('shell unavailable');
  });
});
