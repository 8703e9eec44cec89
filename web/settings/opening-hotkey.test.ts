import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { CommandName } from '../shell/bridge-map';
import type { KeyValueStorage } from '../service/installation-id';
import {
  DEFAULT_OPENING_HOTKEY,
  NAMED_KEY_CODES,
  OPENING_HOTKEY_STORAGE_KEY,
  captureHotkey,
  keyNameFromCode,
  normalizeOpeningHotkey,
  pendingHotkeyText,
  readStoredOpeningHotkey,
  reapplyStoredOpeningHotkey,
  type HotkeyKeyEvent,
} from './opening-hotkey';
import { createShellAdapter } from '../service/shell';
import { createFakeShell } from '../service/testing/fake-shell';

function memoryStorage(entries: Record<string, string> = {}): KeyValueStorage & { entries: Record<string, string> } {
  return {
    entries,
    getItem: (key) => entries[key] ?? null,
    setItem: (key, value) => {
      entries[key] = value;
    },
  };
}

const key = (code: string, fields: Partial<HotkeyKeyEvent> = {}): HotkeyKeyEvent => ({
  key: code,
  code,
  repeat: false,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...fields,
});

describe('keyNameFromCode', () => {
  it.each<[string, string | null]>([
    ['KeyD', 'D'],
    ['Digit7', '7'],
    ['F1', 'F1'],
    ['F12', 'F12'],
    ['F13', null],
    ['F0', null],
    ['Numpad3', 'Numpad3'],
    ['NumpadEnter', 'NumpadEnter'],
    ['Backquote', 'Backquote'],
    ['ArrowLeft', 'ArrowLeft'],
    ['Space', 'Space'],
    ['Enter', null],
    ['Escape', null],
    ['ShiftLeft', null],
    ['Keyd', null],
    ['IntlBackslash', null],
  ])('%s gives %s', (code, name) => {
    expect(keyNameFromCode(code)).toBe(name);
  });
});

// The back end's list of keys a shortcut can name: X(code) entries of ORLU_KEY_CODES.
function backEndKeyCodes(): string[] {
  const platform = join(dirname(fileURLToPath(import.meta.url)), '../../src/platform');
  for (const name of readdirSync(platform)) {
    if (!name.endsWith('.h')) continue;
    const source = readFileSync(join(platform, name), 'utf8');
    const table = /#define ORLU_KEY_CODES\(X\)([\s\S]*?)\n\/\//.exec(source);
    if (table?.[1]) return [...table[1].matchAll(/X\((\w+)\)/g)].map((entry) => entry[1] ?? '');
  }
  throw new Error('the back end key-code list was not found');
}

describe('the key names and the back end key codes', () => {
  it('name every key the back end can register but Escape, and no other', () => {
    const backEnd = backEndKeyCodes();
    expect(backEnd).toEqual(expect.arrayContaining(['KeyA', 'F12', 'NumpadSubtract', 'Escape']));
    const candidates = new Set([...backEnd, ...NAMED_KEY_CODES, 'F13', 'Enter']);
    const named = [...candidates].filter((code) => keyNameFromCode(code) !== null).sort();
    expect(named).toEqual(backEnd.filter((code) => code !== 'Escape').sort());
  });
});

describe('normalizeOpeningHotkey', () => {
  it.each<[string, string | null]>([
    ['Ctrl+Shift+D', 'Ctrl+Shift+D'],
    ['Shift+Ctrl+D', 'Ctrl+Shift+D'],
    ['Ctrl + D', 'Ctrl+D'],
    ['Win+Shift+Alt+Ctrl+F5', 'Ctrl+Alt+Shift+Win+F5'],
    ['Alt+F5', 'Alt+F5'],
    ['Win+Numpad3', 'Win+Numpad3'],
    ['Tab', 'Tab'],
    ['5', '5'],
    ['Ctrl++D', 'Ctrl+D'],
    ['', null],
    ['+', null],
    ['Ctrl+Ctrl+D', null],
    ['Control+D', null],
    ['ctrl+D', null],
    ['Ctrl+d', null],
    ['Ctrl+Enter', null],
    ['Ctrl+F13', null],
    ['Ctrl+KeyD', null],
    ['Ctrl+Digit5', null],
    ['D+Ctrl', null],
  ])('%j gives %j', (text, canonical) => {
    expect(normalizeOpeningHotkey(text)).toBe(canonical);
  });
});

describe('captureHotkey', () => {
  it.each<[string, HotkeyKeyEvent, ReturnType<typeof captureHotkey>]>([
    ['Escape', key('Escape', { ctrlKey: true }), { kind: 'cancel' }],
    ['a repeated Escape still cancels', key('Escape', { repeat: true }), { kind: 'cancel' }],
    ['Ctrl held', key('ControlLeft', { key: 'Control', ctrlKey: true }), { kind: 'pending', value: 'Ctrl+…' }],
    ['Ctrl and Shift held', key('ShiftRight', { key: 'Shift', ctrlKey: true, shiftKey: true }), { kind: 'pending', value: 'Ctrl+Shift+…' }],
    ['Meta alone', key('MetaLeft', { key: 'Meta', metaKey: true }), { kind: 'pending', value: 'Win+…' }],
    ['Ctrl+Shift+D', key('KeyD', { key: 'D', ctrlKey: true, shiftKey: true }), { kind: 'hotkey', value: 'Ctrl+Shift+D' }],
    ['Alt+F5', key('F5', { altKey: true }), { kind: 'hotkey', value: 'Alt+F5' }],
    ['a key alone', key('Tab'), { kind: 'hotkey', value: 'Tab' }],
    ['a repeat', key('KeyD', { key: 'd', repeat: true }), undefined],
    ['Enter', key('Enter'), undefined],
    ['F13', key('F13', { ctrlKey: true }), undefined],
  ])('%s', (_name, event, capture) => {
    expect(captureHotkey(event)).toEqual(capture);
  });

  it.each<[Partial<HotkeyKeyEvent>, string]>([
    [{}, 'Нажмите клавишу или сочетание…'],
    [{ altKey: true, ctrlKey: true }, 'Ctrl+Alt+…'],
  ])('pending text with %j held is %s', (held, text) => {
    expect(pendingHotkeyText(key('KeyA', held))).toBe(text);
  });
});

describe('the stored opening hotkey', () => {
  it.each<[string | undefined, string, string | null]>([
    [undefined, DEFAULT_OPENING_HOTKEY, null],
    ['Shift+Ctrl+F5', 'Ctrl+Shift+F5', 'Ctrl+Shift+F5'],
    ['Ctrl+Shift+D', DEFAULT_OPENING_HOTKEY, null],
    ['Ctrl+d', DEFAULT_OPENING_HOTKEY, null],
    ['{"broken"', DEFAULT_OPENING_HOTKEY, null],
  ])('stored %j reads as %s and is re-applied as %j', async (stored, read, sent) => {
    const storage = memoryStorage(stored === undefined ? {} : { [OPENING_HOTKEY_STORAGE_KEY]: stored });
    expect(readStoredOpeningHotkey(storage)).toBe(read);
    const fake = createFakeShell();
    fake.handle('set_opening_hotkey', () => Promise.reject('invalid opening hotkey'));
    await reapplyStoredOpeningHotkey(createShellAdapter(fake).invoke, storage);
    const calls = fake.calls.map((call) => [call.command, call.args?.['hotkey']] as [CommandName, unknown]);
    expect(calls).toEqual(sent === null ? [] : [['set_opening_hotkey', sent]]);
    expect(storage.entries[OPENING_HOTKEY_STORAGE_KEY]).toBe(stored);
  });

  it('reads the default when the storage refuses', () => {
    const storage: KeyValueStorage = {
      getItem: () => {
        throw new Error('SecurityError');
      },
      setItem: () => undefined,
    };
    expect(readStoredOpeningHotkey(storage)).toBe(DEFAULT_OPENING_HOTKEY);
  });
});
