import { describe, expect, it } from 'vitest';
import type { ConsoleReadState, ConsoleStatusSnapshot } from '../shell/backend-records';
import type { ListenEvent } from '../shell/bridge-map';
import {
  CONSOLE_PANEL_TEXTS,
  ConsoleStatusPanelState,
  INITIAL_CONSOLE_SNAPSHOT,
  consoleMatchLine,
} from './console-status-panel';
import { settlePromises } from '../service/testing/manual-clock';
import { createFakeShell } from '../service/testing/fake-shell';

const flush = settlePromises;

function snapshot(state: ConsoleReadState, extra: Partial<ConsoleStatusSnapshot> = {}): ConsoleStatusSnapshot {
  return { ...INITIAL_CONSOLE_SNAPSHOT, state, message: `msg ${state}`, ...extra };
}

function setup(answers: { config?: () => unknown; snapshot?: () => unknown } = {}) {
  const fake = createFakeShell();
  fake.handle('get_console_log_config', answers.config ?? (() => ({ path: '/games/console.log' })));
  fake.handle('get_console_status_snapshot', answers.snapshot ?? (() => snapshot('dota_not_running')));
  for (const command of ['begin_search_input', 'finish_search_input'] as const) fake.handle(command, () => null);
  const heard: Array<['state', string] | ['status', ConsoleStatusSnapshot]> = [];
  const panel = new ConsoleStatusPanelState({
    shell: fake,
    onState: (state) => heard.push(['state', state]),
    onStatus: (status) => heard.push(['status', status]),
  });
  return { fake, panel, heard };
}

describe('consoleMatchLine', () => {
  it.each<[Partial<ConsoleStatusSnapshot>, string]>([
    [{ match_id: null, game_mode: 'DOTA_GAMEMODE_AP' }, 'MatchID ещё не получен'],
    [{ match_id: 7, game_mode: null, game_state: 'DOTA_GAMERULES_STATE_HERO_SELECTION' }, 'Матч 7 · DOTA_GAMERULES_STATE_HERO_SELECTION'],
    [{ match_id: 8, game_mode: 'DOTA_GAMEMODE_TURBO', game_state: '' }, 'Матч 8 · DOTA_GAMEMODE_TURBO'],
    [{ match_id: 9, game_mode: 'A', game_state: 'B' }, 'Матч 9 · A · B'],
  ])('%j gives %s', (fields, line) => {
    expect(consoleMatchLine(snapshot('found', fields))).toBe(line);
  });
});

describe('ConsoleStatusPanelState', () => {
  it('reports "waiting" at build time, before any event, without onStatus', () => {
    const { panel, heard } = setup();
    panel.start();
    expect(heard).toEqual([['state', 'waiting']]);
  });

  it('subscribes and asks for the path and the status together', async () => {
    const { fake, panel, heard } = setup();
    panel.start();
    expect(fake.commandsCalled()).toEqual(['get_console_log_config', 'get_console_status_snapshot']);
    expect(fake.listenerCount('console-status')).toBe(1);
    await flush();
    expect(panel.getSnapshot()).toMatchObject({ path: '/games/console.log', error: '', snapshot: { state: 'dota_not_running' } });
    expect(heard).toEqual([
      ['state', 'waiting'],
      ['state', 'dota_not_running'],
    ]);
  });

  it.each<[ConsoleReadState, string[]]>([
    ['found', ['state', 'status', 'state', 'status']],
    ['empty', ['state', 'status', 'state', 'status']],
    ['file_not_found', ['state', 'state']],
    ['error', ['state', 'state']],
    ['waiting', ['state', 'state']],
    ['dota_not_running', ['state', 'state']],
  ])('an event "%s" that arrives twice with equal content calls %j', async (state, calls) => {
    const { fake, panel, heard } = setup();
    panel.start();
    await flush();
    heard.length = 0;
    fake.emit('console-status', snapshot(state));
    fake.emit('console-status', snapshot(state));
    expect(heard.map(([kind]) => kind)).toEqual(calls);
    expect(panel.getSnapshot().snapshot).toEqual(snapshot(state));
  });

  it.each([
    ['the path', { config: () => Promise.reject('console watcher unavailable') }, CONSOLE_PANEL_TEXTS.configFailed],
    ['the status', { snapshot: () => Promise.reject('console watcher unavailable') }, CONSOLE_PANEL_TEXTS.snapshotFailed],
  ])('a failure to read %s sets its error and keeps the rest', async (_name, answers, error) => {
    const { panel } = setup(answers);
    panel.start();
    await flush();
    expect(panel.getSnapshot().error).toBe(error);
  });

  it('hands the current snapshot to a later status subscriber, then every replacement', async () => {
    const { fake, panel } = setup({ snapshot: () => snapshot('found', { match_id: 5 }) });
    panel.start();
    await flush();
    const states: string[] = [];
    const statuses: Array<number | null> = [];
    const stop = panel.subscribeStatus({ onState: (s) => states.push(s), onStatus: (s) => statuses.push(s.match_id) });
    fake.emit('console-status', snapshot('empty'));
    stop();
    fake.emit('console-status', snapshot('found'));
    expect(states).toEqual(['found', 'empty']);
    expect(statuses).toEqual([5, null]);
  });

  it('re-reads the last status: busy meanwhile, the answer replaces the snapshot and clears the error', async () => {
    const { fake, panel, heard } = setup({ config: () => Promise.reject('x') });
    let answer: (value: ConsoleStatusSnapshot) => void = () => undefined;
    fake.handle('reread_last_status', () => new Promise((resolve) => (answer = resolve)));
    panel.start();
    await flush();
    expect(panel.getSnapshot().error).toBe(CONSOLE_PANEL_TEXTS.configFailed);
    const reread = panel.reread();
    expect(panel.getSnapshot().busy).toBe(true);
    void panel.reread();
    await flush();
    expect(fake.commandsCalled('reread')).toEqual(['reread_last_status']);
    heard.length = 0;
    answer(snapshot('found'));
    await reread;
    expect(panel.getSnapshot()).toMatchObject({ busy: false, error: '', snapshot: { state: 'found' } });
    expect(heard.map(([kind]) => kind)).toEqual(['state', 'status']);
  });

  it('a failed re-read keeps the snapshot and says so', async () => {
    const { fake, panel } = setup();
    fake.handle('reread_last_status', () => Promise.reject('console watcher unavailable'));
    panel.start();
    await flush();
    await panel.reread();
    expect(panel.getSnapshot()).toMatchObject({ busy: false, error: CONSOLE_PANEL_TEXTS.rereadFailed, snapshot: { state: 'dota_not_running' } });
  });

  it.each([
    ['an accepted path takes the answer', '  /new/console.log ', () => ({ path: '/new/console.log' }), { path: '/new/console.log', error: '' }],
    [
      'a refused path keeps the typed text',
      '   ',
      () => Promise.reject('Путь к console.log не может быть пустым'),
      { path: '   ', error: CONSOLE_PANEL_TEXTS.saveFailed },
    ],
    [
      'a saved path whose re-read fails says both',
      '/new/console.log',
      () => ({ path: '/new/console.log' }),
      { path: '/new/console.log', error: CONSOLE_PANEL_TEXTS.savedRereadFailed },
      () => Promise.reject('console watcher unavailable'),
    ],
  ])('saving: %s', async (_name, typed, answer, expected, reread: () => unknown = () => snapshot('waiting')) => {
    const { fake, panel } = setup();
    fake.handle('set_console_log_path', answer);
    fake.handle('reread_last_status', reread);
    panel.start();
    await flush();
    panel.setPath(typed);
    await panel.savePath();
    expect(fake.calls.find((call) => call.command === 'set_console_log_path')?.args).toEqual({ path: typed });
    expect(panel.getSnapshot()).toMatchObject({ ...expected, busy: false });
    expect(fake.commandsCalled().at(-1)).toBe('finish_search_input');
  });

  it('the path field lends the window the keyboard while focused; failures are ignored', async () => {
    const { fake, panel } = setup();
    fake.handle('begin_search_input', () => Promise.reject('overlay state unavailable'));
    panel.focusPath();
    panel.blurPath();
    await flush();
    expect(fake.commandsCalled()).toEqual(['begin_search_input', 'finish_search_input']);
  });

  it('ends a subscription confirmed only after the panel went away, and drops late answers', async () => {
    const { fake, panel, heard } = setup();
    let confirm: () => void = () => undefined;
    let ended = 0;
    const lateListen: ListenEvent = (event, handler) =>
      new Promise((resolve) => {
        confirm = () => {
          void fake.listen(event, handler);
          resolve(() => (ended += 1));
        };
      });
    const late = new ConsoleStatusPanelState({ shell: { invoke: fake.invoke, listen: lateListen } });
    late.start();
    late.dispose();
    confirm();
    await flush();
    expect(ended).toBe(1);
    panel.start();
    panel.dispose();
    await flush();
    expect(heard).toEqual([['state', 'waiting']]);
    expect(panel.getSnapshot().path).toBe('');
  });
});
