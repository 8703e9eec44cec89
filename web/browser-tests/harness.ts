// The browser-test harness: the built page served on 127.0.0.1 with the stand-in shell loaded
// before it, the fake service, a virtual X display (Xvfb), WebKitWebDriver and MiniBrowser, the
// engine the program itself runs. `startBrowser` starts them all; `stop` ends every process it
// started, in reverse order.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { createServer, type AddressInfo } from 'node:net';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, type WebDriver } from 'selenium-webdriver';
import { build } from 'vite';
import { startFakeService, type FakeService } from '../../tools/fake-service/server.mjs';
import type { StandInConfig } from './stand-in-shell';

export const WEB_DIR = fileURLToPath(new URL('..', import.meta.url));
export const ROOT_DIR = resolve(WEB_DIR, '..');
/** Screenshots and figures of the browser run. */
export const OUTPUT_DIR = join(ROOT_DIR, 'build', 'test', 'browser');
export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
export const WEBDRIVER = '/usr/bin/WebKitWebDriver';
export const XVFB = '/usr/bin/Xvfb';
export const INSTALLATION_ID = '3b9f3c1e-8d2a-4c55-9e61-2f4a7b8c9d10';
export const WINDOW = { width: 1180, height: 590 };

/** Whether this machine has the engine; on CI a missing engine is an error, not a skip. */
export function engineAvailable(): boolean {
  const present = [MINIBROWSER, WEBDRIVER, XVFB].every((path) => existsSync(path));
  if (!present && process.env['CI']) throw new Error('WebKitWebDriver, MiniBrowser or Xvfb missing on CI');
  return present;
}

export interface Browser {
  driver: WebDriver;
  /** The virtual display the browser runs on, for input through the X server itself. */
  display: string;
  service: FakeService;
  pageUrl: string;
  stop(): Promise<void>;
}

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

async function buildPage(outDir: string): Promise<void> {
  await build({ root: WEB_DIR, logLevel: 'error', build: { outDir, emptyOutDir: true } });
}

async function buildStandIn(): Promise<string> {
  const result = await build({
    configFile: false,
    root: WEB_DIR,
    logLevel: 'error',
    build: {
      write: false,
      minify: false,
      lib: { entry: join(WEB_DIR, 'browser-tests', 'stand-in-shell.ts'), formats: ['iife'], name: 'orluStandIn' },
    },
  });
  const outputs = Array.isArray(result) ? result : [result];
  for (const output of outputs) {
    if ('output' in output) {
      const chunk = output.output.find((item) => item.type === 'chunk');
      if (chunk && chunk.type === 'chunk') return chunk.code;
    }
  }
  throw new Error('stand-in shell did not build');
}

function serviceBaseUrl(): string {
  const config = JSON.parse(readFileSync(join(ROOT_DIR, 'config', 'app.json'), 'utf8')) as Record<string, string>;
  return process.env['ORLU_SERVICE_BASE_URL'] ?? config['service_base_url'] ?? '';
}

// Serves the built page; index.html gets the stand-in's settings and script ahead of the page's module.
function servePage(dir: string, standIn: string, config: StandInConfig): Promise<http.Server> {
  const inject = `<script>window.__standInConfig=${JSON.stringify(config)};</script><script src="/__stand-in.js"></script>`;
  const server = http.createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://127.0.0.1').pathname);
    if (path === '/__stand-in.js') {
      response.writeHead(200, { 'content-type': CONTENT_TYPES['.js'] });
      response.end(standIn);
      return;
    }
    const file = normalize(join(dir, path === '/' ? 'index.html' : path));
    if (!file.startsWith(dir) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    let body: Buffer | string = readFileSync(file);
    if (file.endsWith('index.html')) body = body.toString('utf8').replace('<head>', `<head>${inject}`);
    response.writeHead(200, { 'content-type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address() as AddressInfo;
      probe.close(() => done(port));
    });
  });
}

// Xvfb picks a free display itself and writes its number to the pipe given by -displayfd.
function startXvfb(): Promise<{ process: ChildProcess; display: string }> {
  return new Promise((done, fail) => {
    const xvfb = spawn(XVFB, ['-displayfd', '3', '-screen', '0', '1600x900x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let text = '';
    xvfb.stdio[3]?.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) done({ process: xvfb, display: `:${text.trim()}` });
    });
    xvfb.once('exit', (code) => fail(new Error(`Xvfb exited (${code})`)));
    xvfb.once('error', fail);
  });
}

async function waitForDriver(url: string, driverProcess: ChildProcess): Promise<void> {
  let exited = false;
  driverProcess.once('exit', () => (exited = true));
  for (;;) {
    if (exited) throw new Error('WebKitWebDriver exited');
    try {
      const answer = await fetch(`${url}/status`);
      const status = (await answer.json()) as { value?: { ready?: boolean } };
      if (status.value?.ready) return;
    } catch {
      // Not listening yet.
    }
    await new Promise((next) => setTimeout(next, 50));
  }
}

function stopProcess(child: ChildProcess | null): Promise<void> {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((done) => {
    child.once('exit', () => done());
    child.kill('SIGTERM');
  });
}

export async function startBrowser(): Promise<Browser> {
  mkdirSync(OUTPUT_DIR, { recursive: true });
  const pageDir = join(ROOT_DIR, 'build', 'test', 'browser-page');
  let xvfb: ChildProcess | null = null;
  let webDriver: ChildProcess | null = null;
  let server: http.Server | null = null;
  let service: FakeService | null = null;
  let driver: WebDriver | null = null;
  // Should the test process end without `stop` (an interrupted run), its children end with it.
  const killOnExit = () => {
    for (const child of [webDriver, xvfb]) if (child && child.exitCode === null) child.kill('SIGTERM');
  };
  process.once('exit', killOnExit);
  const stop = async () => {
    process.removeListener('exit', killOnExit);
    await driver?.quit().catch(() => undefined);
    await stopProcess(webDriver);
    await stopProcess(xvfb);
    await new Promise((done) => (server ? server.close(() => done(null)) : done(null)));
    await service?.close();
  };
  try {
    const [standIn] = await Promise.all([buildStandIn(), buildPage(pageDir)]);
    service = await startFakeService();
    server = await servePage(pageDir, standIn, {
      serviceBaseUrl: serviceBaseUrl(),
      fakeServiceUrl: service.url,
      installationId: INSTALLATION_ID,
    });
    const pageUrl = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
    const x = await startXvfb();
    xvfb = x.process;
    const port = await freePort();
    webDriver = spawn(WEBDRIVER, [`--port=${port}`, '--host=127.0.0.1'], {
      stdio: 'ignore',
      env: { ...process.env, DISPLAY: x.display },
    });
    const driverUrl = `http://127.0.0.1:${port}`;
    await waitForDriver(driverUrl, webDriver);
    driver = await new Builder()
      .usingServer(driverUrl)
      .withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
      })
      .build();
    // The browser's own bars take room: grow its window until the page's viewport is the main window's size.
    await driver.manage().window().setRect({ x: 0, y: 0, ...WINDOW });
    const inner = await driver.executeScript<{ width: number; height: number }>(
      'return { width: innerWidth, height: innerHeight }',
    );
    await driver
      .manage()
      .window()
      .setRect({ width: 2 * WINDOW.width - inner.width, height: 2 * WINDOW.height - inner.height });
    return { driver, service, pageUrl, display: x.display, stop };
  } catch (failure) {
    await stop();
    throw failure;
  }
}

export function writeOutput(name: string, data: string | Buffer): string {
  const path = join(OUTPUT_DIR, name);
  writeFileSync(path, data);
  return path;
}
