import { afterEach, describe, expect, it } from 'vitest';
import { HOTKEY_SETTING_TEXTS, HotkeySettingState } from './hotkey-setting';
import type { KeyValueStorage } from '../service/installation-id';
import { OPENING_HOTKEY_STORAGE_KEY, OVERLAY_ESCAPE_PAGE_EVENT } from './opening-hotkey';
import { createShellAdapter } from '../service/shell';
import { createFakeShell, type CommandHandler } from '../service/testing/fake-shell';
import { settlePromises } from '../service/testing/manual-clock';

const flush = settlePromises;

let disposeAll: Array<() => void> = [];
afterEach(() => {
  for (const dispose of disposeAll) dispose();
  disposeAll = [];
});

function setup(setHotkey: CommandHandler<'set_opening_hotkey'> = (args) => args?.hotkey) {
  const fake = createFakeShell();
  fake.handle('get_opening_hotkey', () => 'Alt+F5');
  fake.handle('set_opening_hotkey', setHotkey);
  fake.handle('begin_search_input', () => null);
  fake.handle('finish_search_input', () => null);
  const entries: Record<string, string> = {};
  const storage: KeyValueStorage = { getItem: (key) => entries[key] ?? null, setItem: (key, value) => (entries[key] = value) };
  const row = new HotkeySettingState({ invoke: createShellAdapter(fake).invoke, target: window, storage });
  disposeAll.push(() => row.dispose());
  // A page handler after the capture: it must not see what the capture consumed.
  const later: string[] = [];
  const onLater = (event: Event) => later.push(`${event.type}:${(event as KeyboardEvent).key ?? ''}`);
  document.body.addEventListener('keydown', onLater);
  document.body.addEventListener(OVERLAY_ESCAPE_PAGE_EVENT, onLater);
  disposeAll.push(() => {
    document.body.removeEventListener('keydown', onLater);
    document.body.removeEventListener(OVERLAY_ESCAPE_PAGE_EVENT, onLater);
  });
  return { fake, row, entries, later };
}

function press(type: 'keydown' | 'keyup', code: string, fields: KeyboardEventInit = {}): KeyboardEvent {
  const event = new KeyboardEvent(type, { code, key: code, bubbles: true, cancelable: true, ...fields });
  document.body.dispatchEvent(event);
  return event;
}

describe('the hotkey capture', () => {
  it('shows the back end hotkey once asked; a failed answer keeps the default', async () => {
    const { row, fake } = setup();
    expect(row.getSnapshot().current).toBe('Ctrl+Shift+D');
    expect(row.resetDisabled()).toBe(true);
    row.start();
    await flush();
    expect(row.getSnapshot().current).toBe('Alt+F5');
    expect(row.resetDisabled()).toBe(false);
    fake.handle('get_opening_hotkey', () => Promise.reject('hotkey state unavailable'));
    const other = new HotkeySettingState({ invoke: createShellAdapter(fake).invoke, target: window });
    other.start();
    await flush();
    expect(other.getSnapshot().current).toBe('Ctrl+Shift+D');
  });

  it('Ctrl and Shift held show Ctrl+Shift+…; D then sends and stores Ctrl+Shift+D', async () => {
    const { row, fake, entries, later } = setup();
    await row.beginCapture();
    expect(row.getSnapshot()).toMatchObject({ capturing: true, prompt: 'Нажмите клавишу или сочетание…' });
    expect(row.resetDisabled()).toBe(true);
    const ctrl = press('keydown', 'ControlLeft', { key: 'Control', ctrlKey: true });
    press('keydown', 'ShiftLeft', { key: 'Shift', ctrlKey: true, shiftKey: true });
    expect(row.getSnapshot().prompt).toBe('Ctrl+Shift+…');
    press('keyup', 'ShiftLeft', { key: 'Shift', ctrlKey: true });
    expect(row.getSnapshot().prompt).toBe('Ctrl+…');
    press('keydown', 'ShiftLeft', { key: 'Shift', ctrlKey: true, shiftKey: true });
    press('keydown', 'KeyD', { key: 'D', ctrlKey: true, shiftKey: true });
    await flush();
    expect(ctrl.defaultPrevented).toBe(true);
    expect(later).toEqual([]);
    expect(fake.calls.filter((call) => call.command === 'set_opening_hotkey').map((call) => call.args)).toEqual([{ hotkey: 'Ctrl+Shift+D' }]);
    expect(row.getSnapshot()).toMatchObject({ capturing: false, current: 'Ctrl+Shift+D', error: '', prompt: 'Нажмите клавишу или сочетание…' });
    expect(entries[OPENING_HOTKEY_STORAGE_KEY]).toBe('Ctrl+Shift+D');
    expect(fake.commandsCalled().filter((name) => name.endsWith('search_input'))).toEqual(['begin_search_input', 'finish_search_input']);
  });

  it.each([
    ['Enter', 'Enter'],
    ['F13', 'F13'],
  ])('%s while capturing changes nothing and goes on to the page', async (_name, code) => {
    const { row, fake, later } = setup();
    await row.beginCapture();
    const event = press('keydown', code);
    expect(event.defaultPrevented).toBe(false);
    expect(later).toEqual([`keydown:${code}`]);
    expect(row.getSnapshot().capturing).toBe(true);
    expect(fake.commandsCalled('set_')).toEqual([]);
  });

  it('Escape is consumed and ends the capture without sending anything', async () => {
    const { row, fake, later } = setup();
    await row.beginCapture();
    const escape = press('keydown', 'Escape');
    expect(escape.defaultPrevented).toBe(true);
    expect(later).toEqual([]);
    expect(row.getSnapshot().capturing).toBe(false);
    expect(fake.commandsCalled('set_')).toEqual([]);
    // After the capture Escape reaches the page again.
    press('keydown', 'Escape');
    expect(later).toEqual(['keydown:Escape']);
  });

  it('the back end Escape, raised as "orlu-overlay-escape", is cancelled so the window stays shown', async () => {
    const { row, later } = setup();
    await row.beginCapture();
    const event = new Event(OVERLAY_ESCAPE_PAGE_EVENT, { cancelable: true, bubbles: true });
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(later).toEqual([]);
    expect(row.getSnapshot().capturing).toBe(false);
  });

  it('a refused combination keeps the old hotkey, the stored choice, and says so', async () => {
    const { row, entries } = setup(() => Promise.reject('hotkey already registered by another program'));
    row.start();
    await flush();
    await row.beginCapture();
    press('keydown', 'KeyQ', { ctrlKey: true });
    await flush();
    expect(row.getSnapshot()).toMatchObject({ current: 'Alt+F5', error: HOTKEY_SETTING_TEXTS.assignFailed, capturing: false });
    expect(entries).toEqual({});
  });

  it('no capture starts when the window cannot take the keyboard', async () => {
    const { row, fake, later } = setup();
    fake.handle('begin_search_input', () => Promise.reject('main window unavailable'));
    await row.beginCapture();
    expect(row.getSnapshot()).toMatchObject({ capturing: false, error: HOTKEY_SETTING_TEXTS.inputFailed });
    press('keydown', 'KeyD');
    expect(later).toEqual(['keydown:KeyD']);
  });

  it('going away while capturing removes the listeners and gives the keyboard back', async () => {
    const { row, fake, later } = setup();
    await row.beginCapture();
    row.dispose();
    press('keydown', 'KeyD');
    expect(later).toEqual(['keydown:KeyD']);
    expect(fake.commandsCalled().at(-1)).toBe('finish_search_input');
  });

  it.each([
    ['accepted', (): unknown => 'Ctrl+Shift+D', 'Ctrl+Shift+D', ''],
    ['refused', (): unknown => Promise.reject('invalid opening hotkey'), 'Alt+F5', HOTKEY_SETTING_TEXTS.resetFailed],
  ])('reset %s', async (_name, answer, current, error) => {
    const { row, fake } = setup();
    row.start();
    await flush();
    fake.handle('set_opening_hotkey', answer);
    await row.reset();
    expect(row.getSnapshot()).toMatchObject({ current, error });
    expect(fake.calls.at(-1)?.args).toEqual({ hotkey: 'Ctrl+Shift+D' });
  });
});
