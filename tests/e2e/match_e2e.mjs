#!/usr/bin/env node
// End to end, as a user sees it: the real program (test build) under an Xvfb of its own with
// openbox, driven by WebKitWebDriver, against the game simulator and the fake service over HTTPS.
// A simulated match, which the console names 2 s after the game's menu post, gives ten identified
// rows in the main window and in the overlay state; the
// opening hotkey over the game's window expands the native overlay; there a click on a player's
// row opens the details, a click on the note opens its editor, the note is typed on the keyboard
// (Russian layout) and saved with the overlay's button, and it lands in "player-notes.v1.json",
// in the overlay state and on the main window's row; a second press of the hotkey collapses the
// overlay; the player leaving the match (the game's empty player block) empties the table, the
// rejoin fills it again and the match end (the post game) empties it; back in the menu the user
// watches another match, named by the console 2 s after a menu post, which the service does not
// know: its ten rows come from the game's own roster in the spectator's posts. Screenshots of the
// screen at those moments go to --out.
//
//   node match_e2e.mjs --program PATH --game-window PATH --x-probe PATH --ca-dir DIR --out DIR
//
// Exit 0 passed, 1 failed, 77 skipped (a tool is missing). Every process it starts is ended.
// ORLU_E2E_VERBOSE=1 prints each wait and, on a failure, what the page read back.
import { spawn, spawnSync } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync, rmSync, writeFileSync, writeSync, chmodSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const SKIPPED = 77;
// Bounds every wait of a failing run; a passing run never waits this long.
const PATIENCE_MS = 90_000;
const POLL_MS = 100;

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const key of ['program', 'game-window', 'x-probe', 'ca-dir', 'out']) {
    if (!options[key]) throw new Error(`missing --${key}`);
  }
  return options;
}

const which = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`], { encoding: 'utf8' }).stdout.trim();
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `probe` gives a value other than undefined/false; fails with `what` after the patience.
async function eventually(what, probe) {
  if (process.env.ORLU_E2E_VERBOSE) console.log(`waiting for ${what}`);
  const deadline = Date.now() + PATIENCE_MS;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await probe();
      if (last !== undefined && last !== false && last !== null) return last;
    } catch (failure) {
      last = failure;
    }
    await pause(POLL_MS);
  }
  throw new Error(`timed out waiting for ${what} (last: ${last instanceof Error ? last.message : JSON.stringify(last)})`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The processes of this run, ended in reverse order at the end whatever happens.
const children = [];
function start(command, args, options = {}) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  child.output = '';
  child.stdout?.on('data', (chunk) => (child.output += chunk));
  child.stderr?.on('data', (chunk) => (child.output += chunk));
  children.push(child);
  return child;
}
async function stopAll() {
  for (const child of children.reverse()) {
    if (child.exitCode !== null || child.signalCode !== null) continue;
    const ended = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    await ended;
    clearTimeout(timer);
  }
}

// A small WebDriver client over fetch.
function webDriver(base) {
  const call = async (method, path, body) => {
    const response = await fetch(`${base}${path}`, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(PATIENCE_MS),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${answer.value?.error} ${answer.value?.message}`);
    return answer.value;
  };
  let session = '';
  const s = (path) => `/session/${session}${path}`;
  return {
    async open(capabilities) {
      const value = await call('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
      session = value.sessionId;
    },
    script: (source, args = []) => call('POST', s('/execute/sync'), { script: source, args }),
    find: async (css) => Object.values(await call('POST', s('/element'), { using: 'css selector', value: css }))[0],
    click: (element) => call('POST', s(`/element/${element}/click`), {}),
    type: (element, text) => call('POST', s(`/element/${element}/value`), { text }),
    close: () => (session ? call('DELETE', s('')).catch(() => undefined) : undefined),
  };
}

// The main window's match table as the page shows it.
const READ_ROWS = `return [...document.querySelectorAll('.match-row')].map((row) => ({
  key: row.getAttribute('data-row-key'),
  name: row.querySelector('.player-name')?.textContent ?? '',
  verified: row.classList.contains('verified'),
  note: row.querySelector('.player-note')?.textContent ?? '',
}));`;

// The point of a target in the overlay's hit map ({kind, text, box: [x, y, width, height]} in the
// overlay window's pixels, in hit order) that a click there reaches: the first entry containing a
// point wins, so the point lies in no earlier entry (a row's box holds its card band and its
// complaint button). Undefined when the map has no such target.
function pointOf(hits, kind, text) {
  const at = hits.findIndex((hit) => hit.kind === kind && (text === undefined || hit.text === text));
  if (at < 0) return undefined;
  const inside = ([x, y, width, height], px, py) => px >= x && px < x + width && py >= y && py < y + height;
  const [x, y, width, height] = hits[at].box;
  const shares = [0.5, 0.25, 0.75, 0.125, 0.375, 0.625, 0.875];
  for (const across of shares) {
    for (const down of shares) {
      const px = Math.floor(x + across * width);
      const py = Math.floor(y + down * height);
      if (!hits.slice(0, at).some((hit) => inside(hit.box, px, py))) return [px, py];
    }
  }
  return undefined;
}

// Where the machine allows it, the run goes into a process namespace of its own: the program then
// sees no other "dota2" process of the machine (other test runs start stand-in games too), and
// every process of the run ends with it.
// The run's display is started before it, outside the namespace (see startDisplay).
async function runIsolated() {
  if (process.env.ORLU_E2E_ISOLATED || spawnSync('unshare', ['-p', '-f', '--mount-proc', 'true']).status !== 0) return null;
  try {
    const display = await startDisplay();
    const run = spawn('unshare', ['-p', '-f', '--mount-proc', process.execPath, fileURLToPath(import.meta.url), ...process.argv.slice(2)], {
      stdio: 'inherit',
      env: { ...process.env, ORLU_E2E_ISOLATED: '1', ORLU_E2E_DISPLAY: display },
    });
    return await new Promise((resolve) => run.once('exit', (code) => resolve(code ?? 1)));
  } finally {
    await stopAll();
  }
}

// An X server on a display number it picks itself (-displayfd). Never started inside a process
// namespace: there the lock files of other runs' X servers name processes the namespace cannot
// see, so the server would take them for stale and share a display with another run.
async function startDisplay() {
  const xvfb = start('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp']);
  return `:${await eventually('Xvfb', () => xvfb.output.match(/^(\d+)\s/m)?.[1])}`;
}

async function main() {
  for (const tool of ['Xvfb', 'openbox', 'WebKitWebDriver', 'openssl', 'xdotool', 'setxkbmap']) {
    if (!which(tool)) {
      console.log(`SKIPPED: ${tool} is not installed`);
      return SKIPPED;
    }
  }
  const isolated = await runIsolated();
  if (isolated !== null) return isolated;
  const options = parseArguments(process.argv.slice(2));
  if (!existsSync(join(options['ca-dir'], 'ca.key'))) throw new Error(`no test CA in ${options['ca-dir']}`);
  mkdirSync(options.out, { recursive: true });
  // The folder shows this run's screenshots only: an earlier run's (its failure's too) go.
  for (const name of readdirSync(options.out)) if (name.endsWith('.png')) rmSync(join(options.out, name));
  const home = mkdtempSync(join(tmpdir(), 'orlu-e2e-'));
  try {
    return await run(options, home);
  } finally {
    await stopAll();
    rmSync(home, { recursive: true, force: true });
  }
}

async function run(options, home) {
  // A picture of the screen (the game's window and the main window over it), taken through GDK
  // by the footprint script's helper; one that cannot be taken is noted, not a failure.
  const screenshot = async (_driver, name) => {
    const code = 'import sys; sys.path.insert(0, sys.argv[1]); import measure_memory; measure_memory.save_screenshot(sys.argv[2], sys.argv[3])';
    const taken = spawnSync('python3', ['-c', code, join(root, 'tools', 'measure_memory'), display, join(options.out, `${name}.png`)], { encoding: 'utf8', timeout: PATIENCE_MS });
    if (taken.status !== 0) console.log(`no screenshot ${name}: ${taken.stderr || taken.error?.message}`);
  };

  // The display and its window manager.
  const display = process.env.ORLU_E2E_DISPLAY ?? (await startDisplay());
  const env = { ...process.env, DISPLAY: display };
  const openbox = start('openbox', ['--sm-disable'], { env });
  await eventually('the window manager', () => spawnSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env, encoding: 'utf8' }).stdout.includes('window id')).catch((failure) => {
    // What the window manager said, to tell one that ended from one that never took the display.
    const state = openbox.exitCode ?? openbox.signalCode ?? 'still running';
    throw new Error(`${failure.message}; openbox on ${display}: ${state}, "${openbox.output.trim().slice(-400)}"`);
  });
  // A compositor, when installed, so that the overlay's panels blend over the game as on a
  // desktop (without one only its controls show).
  if (which('xcompmgr')) {
    start('xcompmgr', [], { env });
    await eventually('the compositor', () => spawnSync(options['x-probe'], ['compositor'], { env, encoding: 'utf8' }).stdout.trim() === '1');
  }
  // A Russian user's keyboard: the Latin layout first, the Russian one to switch to for typing.
  check(spawnSync('setxkbmap', ['-layout', 'us,ru'], { env }).status === 0, 'setxkbmap -layout us,ru');

  // The fake service, reached through its tunnel at the service's own address.
  const service = start('node', [join(root, 'tools', 'fake-service', 'server.mjs'), '--https', '--ca-dir', options['ca-dir'], '--proxy', '--match']);
  const serviceLine = JSON.parse(await eventually('the fake service', () => service.output.match(/^\{.*\}$/m)?.[0]));

  // The program, started by WebKitWebDriver through a wrapper that gives it the test's control
  // pipe on descriptor 3 and its standard error in a file.
  const control = join(home, 'control');
  spawnSync('mkfifo', [control]);
  const errors = join(home, 'program.log');
  const wrapper = join(home, 'orlu-under-test');
  const programPid = join(home, 'program.pid');
  writeFileSync(wrapper, `#!/bin/sh\necho $$ >"${programPid}"\nexec 3<>"${control}" 2>>"${errors}"\nexec "${options.program}"\n`);
  chmodSync(wrapper, 0o755);
  const programEnv = {
    ...env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    ORLU_TEST_GSI_PORT: '0',
    ORLU_TEST_CONTROL_FD: '3',
    ORLU_TEST_WEBKIT_AUTOMATION: '1',
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    // No accessibility service runs here. Without a session bus the toolkit's accessibility
    // bridge would have D-Bus fork the program for dbus-launch, and in a sanitized build that
    // child can block for good in the sanitizer's allocator, and the program's start with it.
    NO_AT_BRIDGE: '1',
    https_proxy: serviceLine.proxy,
    no_proxy: '',
    // As for the other window tests: GTK and WebKit keep process-lifetime allocations, and
    // JavaScriptCore's objects mislead the vptr check of a sanitized build.
    ASAN_OPTIONS: process.env.ASAN_OPTIONS ?? 'detect_leaks=0',
    UBSAN_OPTIONS: process.env.UBSAN_OPTIONS ?? `suppressions=${join(root, 'tests', 'shell', 'gui_ubsan.supp')}`,
  };
  const driverPort = await freePort();
  start('WebKitWebDriver', [`--port=${driverPort}`], { env: programEnv });
  const driver = webDriver(`http://127.0.0.1:${driverPort}`);
  await eventually('WebKitWebDriver', () => fetch(`http://127.0.0.1:${driverPort}/status`).then((r) => r.ok));
  await driver.open({ 'webkitgtk:browserOptions': { binary: wrapper, args: [] } });
  try {
    return await drive(driver, { home, errors, control, screenshot, options, display });
  } finally {
    await driver.close();
    // The program is WebKitWebDriver's child: make sure it is gone before the display goes.
    const pid = existsSync(programPid) ? Number(readFileSync(programPid, 'utf8')) : 0;
    if (pid > 0) {
      try {
        process.kill(pid, 0);
        if (process.env.ORLU_E2E_VERBOSE) console.log('the program was still running at the end');
        process.kill(pid, 'SIGKILL');
      } catch {
        // Already ended with the session.
      }
    }
    if (existsSync(errors)) writeFileSync(join(options.out, 'program.log'), readFileSync(errors));
  }
}

async function drive(driver, { home, errors, control, screenshot, options, display }) {
  const log = () => (existsSync(errors) ? readFileSync(errors, 'utf8') : '');
  // An X client of the run's display: a key press, the active window, the overlay's input region.
  const x = (command, ...args) => spawnSync(command, args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8', timeout: PATIENCE_MS });
  // Read and write, so that opening the pipe never waits for the program.
  const controlFd = openSync(control, 'r+');
  const send = (line) => writeSync(controlFd, `${line}\n`);
  try {
    const port = Number(await eventually('the receiver', () => log().match(/^LOCAL_GSI status=listening address=127\.0\.0\.1:(\d+)$/m)?.[1]));
    // The main window, shown as the tray item "desktop" shows it.
    send('tray-menu desktop');

    const game = start('node', [join(root, 'tools', 'game-simulator', 'simulator.mjs'), '--home', home, '--window', options['game-window'], '--gsi-port', String(port), '--fast', '--hold'], { stdio: ['pipe', 'pipe', 'pipe'], env: { ...process.env, DISPLAY: display } });
    await eventually('the game in progress', () => game.output.includes('phase=in_progress'));
    // The game's window took the foreground, which hides the main window: show it again.
    send('tray-menu desktop');

    // Ten identified rows in the main window.
    const scenario = JSON.parse(readFileSync(join(root, 'tools', 'fake-service', 'demo-match.json'), 'utf8'));
    const rows = await eventually('ten verified rows in the main window', async () => {
      const found = await driver.script(READ_ROWS);
      return found.length === 10 && found.every((row) => row.verified) ? found : undefined;
    });
    const expected = scenario.players.map((player) => `live:${player.account_id}`).sort();
    check(JSON.stringify(rows.map((row) => row.key).sort()) === JSON.stringify(expected), `row keys ${JSON.stringify(rows.map((row) => row.key))}`);
    check(rows.some((row) => row.name === 'Ведьмак'), `names ${rows.map((row) => row.name).join(', ')}`);
    await screenshot(driver, 'match-in-progress');

    // The overlay state the page published and the back end accepted: the same ten verified rows.
    const overlayState = (pattern) => () => {
      send('overlay-state');
      const last = [...log().matchAll(/^TEST_OVERLAY_STATE (.*)$/gm)].at(-1)?.[1] ?? '';
      return pattern.test(last) ? last : undefined;
    };
    await eventually('ten verified rows in the overlay state', overlayState(/lifecycle=ready rows=10 verified=10 /));

    // The opening hotkey over the game's window expands the native overlay: its input region (the
    // points that take clicks) grows from the toggle square to the panel; a second press shrinks it
    // back. The region is set after each paint on the overlay's one X connection, so once it has
    // changed the picture has too.
    const handle = (pattern) => log().match(pattern)?.[1];
    const overlayWindow = handle(/^NATIVE_HWND_CREATED hwnd=HWND\((0x[0-9a-f]+)\)$/m);
    const gameWindow = await eventually('the overlay over the game window', () => handle(/^NATIVE_DOTA_FOUND pid=\d+ hwnd=HWND\((0x[0-9a-f]+)\)$/m));
    check(overlayWindow !== undefined, 'no overlay window');
    const inputArea = () => Number(x(options['x-probe'], 'input-area', overlayWindow).stdout);
    x('xdotool', 'windowactivate', gameWindow);
    await eventually('the game window in the foreground', () => Number(x('xdotool', 'getactivewindow').stdout) === Number(gameWindow));
    const collapsed = await eventually('the collapsed overlay taking clicks', () => inputArea() || undefined);
    x('xdotool', 'key', 'ctrl+shift+d');
    await eventually('the overlay expanded by the opening hotkey', () => inputArea() > 2 * collapsed);
    await screenshot(driver, 'overlay-expanded');

    // A note typed and saved in the overlay, as a user does it: a click on the player's row opens
    // the details, a click on the note its editor, which takes the keyboard; the note is typed
    // in the Russian layout and saved with the editor's button. The targets come from the
    // program's hit map of its last paint ("overlay-hits"), clicked in the overlay window.
    const hitReports = () => [...log().matchAll(/^TEST_OVERLAY_HITS (.*)$/gm)].map((match) => match[1]);
    // The hit map of a paint after the call, once it satisfies `accept`. One request at a time:
    // the program answers after its next paint, and requests that meet before a paint share one
    // answer.
    const paintedHits = (what, accept) => {
      let asked = -1;
      return eventually(what, () => {
        const reports = hitReports();
        if (asked >= 0 && reports.length > asked) {
          const answer = reports.at(-1);
          const hits = answer.startsWith('[') ? JSON.parse(answer) : undefined;
          if (hits && accept(hits)) return hits;
        }
        if (asked < 0 || reports.length > asked) {
          asked = reports.length;
          send('overlay-hits');
        }
        return undefined;
      });
    };
    // Screenshots wait for one more paint: the overlay thread reads the game window's facts from
    // the server before it, so the server has drawn the paint that satisfied the test.
    const overlayScreenshot = async (name) => {
      await paintedHits(`a paint before ${name}`, () => true);
      await screenshot(driver, name);
    };
    const click = (point) => check(x('xdotool', 'mousemove', '--window', overlayWindow, String(point[0]), String(point[1]), 'click', '1').status === 0, `click at ${point}`);
    const target = scenario.players[5];
    const rowKey = `live:${target.account_id}`;
    const note = 'фидит с 10 минуты';

    let hits = await paintedHits("the player's row in the overlay", (map) => pointOf(map, 'OpenDetails', rowKey));
    click(pointOf(hits, 'OpenDetails', rowKey));
    hits = await paintedHits("the player's note in the overlay's details", (map) => pointOf(map, 'NoteEdit', rowKey));
    click(pointOf(hits, 'NoteEdit', rowKey));
    await paintedHits('the note editor in the overlay', (map) => pointOf(map, 'NoteSave', rowKey));
    await eventually('the overlay taking the keyboard', () => Number(x('xdotool', 'getwindowfocus', '-f').stdout) === Number(overlayWindow));
    check(x(options['x-probe'], 'lock-layout', '1').status === 0, 'the switch to the Russian layout');
    check(x('xdotool', 'type', '--delay', '15', note).status === 0, 'xdotool type');
    check(x(options['x-probe'], 'lock-layout', '0').status === 0, 'the switch back to the Latin layout');
    await eventually('the typed note in the overlay state', overlayState(new RegExp(` notes=0 draft=${JSON.stringify(note)}$`)));
    await overlayScreenshot('overlay-note-editor');
    hits = await paintedHits('the typed note drawn in the editor', (map) => pointOf(map, 'NoteSave', rowKey));
    click(pointOf(hits, 'NoteSave', rowKey));

    const notesFile = join(home, 'data', 'orlu', 'player-notes.v1.json');
    await eventually('the note in player-notes.v1.json', () => existsSync(notesFile) && JSON.parse(readFileSync(notesFile, 'utf8')).notes?.[String(target.account_id)]?.text === note);
    await eventually('the saved note in the overlay state', overlayState(/ notes=1 draft=null$/));
    await paintedHits('the note editor closed in the overlay', (map) => pointOf(map, 'NoteEdit', rowKey) && !pointOf(map, 'NoteSave'));
    await overlayScreenshot('overlay-note-saved');
    await eventually("the note on the main window's row", async () => (await driver.script(READ_ROWS)).find((row) => row.key === rowKey)?.note === note);

    // Back to the game, as a click on it would, and the hotkey collapses the overlay. The program
    // takes one press of the hotkey per 300 ms: the second comes later than that.
    x('xdotool', 'windowactivate', gameWindow);
    await eventually('the game window in the foreground again', () => Number(x('xdotool', 'getactivewindow').stdout) === Number(gameWindow));
    await pause(400);
    x('xdotool', 'key', 'ctrl+shift+d');
    await eventually('the overlay collapsed by a second press', () => inputArea() < 2 * collapsed);
    await screenshot(driver, 'overlay-collapsed');
    send('tray-menu desktop');

    // The player leaves the match: the game posts its empty player block without a map, and
    // writes nothing about it to the console log. The main window's table empties.
    const noRows = async () => (await driver.script(READ_ROWS)).length === 0;
    const phases = () => game.output.match(/phase=\w+/g) ?? [];
    game.stdin.write('leave\n');
    await eventually('the player out of the match', () => phases().at(-1) === 'phase=left');
    await eventually('no rows in the main window after leaving', noRows);
    await screenshot(driver, 'match-left');

    // Back into the same match: the ten rows come back.
    game.stdin.write('rejoin\n');
    await eventually('the game in progress again', () => phases().at(-1) === 'phase=in_progress');
    await eventually('ten verified rows again', async () => {
      const found = await driver.script(READ_ROWS);
      return found.length === 10 && found.every((row) => row.verified);
    });
    await screenshot(driver, 'match-rejoined');

    // The match ends: the game posts DOTA_GAMERULES_STATE_POST_GAME, and the table empties
    // while it does.
    game.stdin.write('end\n');
    await eventually('the post game', () => phases().at(-1) === 'phase=post_game');
    await eventually('no rows in the main window at the match end', noRows);
    check(phases().at(-1) === 'phase=post_game', `the table emptied in ${phases().at(-1)}, not in the post game`);
    await screenshot(driver, 'match-ended');

    // Back in the menu the user watches a live match: the game posts its menu body, the console
    // names the watched match 2 s later, and the game posts as to a spectator, with the ten players
    // by team (team_slot 0 to 4, player_slot numbers that are no slots). The service answers that
    // match's roster as not ready: the rows come from the game's own roster, through the service's
    // enrichment of it.
    const watched = JSON.parse(readFileSync(join(root, 'tools', 'game-simulator', 'watched-match.json'), 'utf8'));
    game.stdin.write('leave\n');
    await eventually('the menu after the match', () => phases().at(-1) === 'phase=ended');
    game.stdin.write('spectate\n');
    await eventually('the watched match', () => phases().at(-1) === 'phase=watching');
    const watchedKeys = watched.players.map((player) => `live:${player.account_id}`).sort();
    const watchedRows = await eventually("ten verified rows of the watched match from the game's roster", async () => {
      const found = await driver.script(READ_ROWS);
      const keys = found.map((row) => row.key).sort();
      return found.every((row) => row.verified) && JSON.stringify(keys) === JSON.stringify(watchedKeys) ? found : undefined;
    });
    const names = (list) => JSON.stringify([...list].sort());
    check(names(watchedRows.map((row) => row.name)) === names(watched.players.map((player) => player.name)), `names ${watchedRows.map((row) => row.name).join(', ')}`);
    await screenshot(driver, 'match-watched');
    game.stdin.write('quit\n');
    console.log("PASSED: ten identified rows in the main window and the overlay state, the overlay expanded by the hotkey, a note typed and saved in the overlay, the overlay collapsed by the hotkey, the table emptied after the player left the match and, after the rejoin, at the match end; a watched match's ten rows from the game's own roster");
    return 0;
  } catch (failure) {
    // What the window showed when it failed, for the report.
    await screenshot(driver, 'failure').catch(() => undefined);
    const text = await driver.script('return document.body.innerText').catch(() => '');
    if (process.env.ORLU_E2E_VERBOSE) {
      const gsi = await driver.script('return window.__orluBridge.invoke("get_local_gsi_snapshot", {}).then((v) => JSON.stringify(v).slice(0, 300), (e) => String(e))').catch((e) => String(e));
      const context = await driver.script('return window.__orluBridge.invoke("get_current_match_context", {}).then((v) => JSON.stringify(v), (e) => String(e))').catch((e) => String(e));
      console.log('gsi:', gsi, '\ncontext:', context, '\nnow:', Date.now());
    }
    throw new Error(`${failure.message}\nthe page showed:\n${String(text).slice(0, 2000)}`);
  } finally {
    closeSync(controlFd);
  }
}

function check(condition, what) {
  if (!condition) throw new Error(`check failed: ${what}`);
}

main().then(
  (code) => process.exit(code),
  async (failure) => {
    console.log(`FAILED: ${failure.message}`);
    await stopAll();
    process.exit(1);
  },
);
