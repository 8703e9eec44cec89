// The opening hotkey as the page handles it: key names from key-event codes, the canonical text,
// reading one key event during capture, the stored choice and the back end's two commands.
import { pageStorage, type KeyValueStorage } from '../service/installation-id';
import type { InvokeCommand } from '../service/shell';

export const DEFAULT_OPENING_HOTKEY = 'Ctrl+Shift+D';
export const OPENING_HOTKEY_STORAGE_KEY = 'dota-vorn.opening-hotkey.v1';
export const HOTKEY_CAPTURE_PROMPT = 'Нажмите клавишу или сочетание…';

/** The page event the main view raises when the back end reports Escape; a capture cancels it. */
export const OVERLAY_ESCAPE_PAGE_EVENT = 'orlu-overlay-escape';

/** In their only allowed order. */
export const HOTKEY_MODIFIERS = ['Ctrl', 'Alt', 'Shift', 'Win'] as const;
export type HotkeyModifier = (typeof HOTKEY_MODIFIERS)[number];

// Codes that are their own key name, besides letters, digits, F1-F12 and Numpad0-9.
export const NAMED_KEY_CODES: ReadonlySet<string> = new Set([
  'Backquote',
  'Backslash',
  'BracketLeft',
  'BracketRight',
  'Comma',
  'Equal',
  'Minus',
  'Period',
  'Quote',
  'Semicolon',
  'Slash',
  'Backspace',
  'CapsLock',
  'Delete',
  'End',
  'Home',
  'Insert',
  'PageDown',
  'PageUp',
  'Tab',
  'Space',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'ArrowUp',
  'NumpadAdd',
  'NumpadDecimal',
  'NumpadDivide',
  'NumpadEnter',
  'NumpadMultiply',
  'NumpadSubtract',
]);

const MODIFIER_CODES: ReadonlySet<string> = new Set([
  'ControlLeft',
  'ControlRight',
  'AltLeft',
  'AltRight',
  'ShiftLeft',
  'ShiftRight',
  'MetaLeft',
  'MetaRight',
]);

/** The key name of a key event's `code`, or null for keys that cannot be a hotkey. */
export function keyNameFromCode(code: string): string | null {
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter?.[1]) return letter[1];
  const digit = /^Digit([0-9])$/.exec(code);
  if (digit?.[1]) return digit[1];
  if (/^F([1-9]|1[0-2])$/.test(code) || /^Numpad[0-9]$/.test(code) || NAMED_KEY_CODES.has(code)) return code;
  return null;
}

export interface ModifierState {
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

export interface HotkeyKeyEvent extends ModifierState {
  key: string;
  code: string;
  repeat: boolean;
}

export function pressedModifiers(event: ModifierState): HotkeyModifier[] {
  const held: Record<HotkeyModifier, boolean> = {
    Ctrl: event.ctrlKey,
    Alt: event.altKey,
    Shift: event.shiftKey,
    Win: event.metaKey,
  };
  return HOTKEY_MODIFIERS.filter((name) => held[name]);
}

function isModifier(name: string): name is HotkeyModifier {
  return (HOTKEY_MODIFIERS as readonly string[]).includes(name);
}

/** The canonical hotkey text (modifiers in order, then the key), or null when it names no hotkey. */
export function normalizeOpeningHotkey(text: string): string | null {
  const parts = text
    .split('+')
    .map((part) => part.trim())
    .filter((part) => part !== '');
  const key = parts.pop();
  if (key === undefined) return null;
  if (new Set(parts).size !== parts.length || !parts.every(isModifier)) return null;
  const code = /^[A-Z]$/.test(key) ? `Key${key}` : /^[0-9]$/.test(key) ? `Digit${key}` : key;
  // The key must be written as its key name: "KeyD" or "Digit5" would name no hotkey the back end accepts.
  if (keyNameFromCode(code) !== key) return null;
  return [...HOTKEY_MODIFIERS.filter((name) => parts.includes(name)), key].join('+');
}

export type HotkeyCapture = { kind: 'cancel' } | { kind: 'pending'; value: string } | { kind: 'hotkey'; value: string };

/** The modifiers held followed by "+…", or the capture prompt with none held. */
export function pendingHotkeyText(event: ModifierState): string {
  const held = pressedModifiers(event);
  return held.length === 0 ? HOTKEY_CAPTURE_PROMPT : `${held.join('+')}+…`;
}

/** Reads one key-down during capture; undefined for keys that change nothing. */
export function captureHotkey(event: HotkeyKeyEvent): HotkeyCapture | undefined {
  if (event.key === 'Escape') return { kind: 'cancel' };
  if (event.repeat) return undefined;
  if (MODIFIER_CODES.has(event.code)) return { kind: 'pending', value: pendingHotkeyText(event) };
  const key = keyNameFromCode(event.code);
  if (key === null) return undefined;
  return { kind: 'hotkey', value: [...pressedModifiers(event), key].join('+') };
}

/** The stored choice normalised; the default when none is stored or it does not normalise. */
export function readStoredOpeningHotkey(storage: KeyValueStorage = pageStorage()): string {
  let stored: string | null;
  try {
    stored = storage.getItem(OPENING_HOTKEY_STORAGE_KEY);
  } catch {
    return DEFAULT_OPENING_HOTKEY;
  }
  return (stored === null ? null : normalizeOpeningHotkey(stored)) ?? DEFAULT_OPENING_HOTKEY;
}

/** Keeps a text the back end confirmed; a full or blocked storage only loses the choice. */
export function storeOpeningHotkey(text: string, storage: KeyValueStorage = pageStorage()): void {
  try {
    storage.setItem(OPENING_HOTKEY_STORAGE_KEY, text);
  } catch {
    // Nothing else to do: the back end holds the hotkey for this run.
  }
}

/** The hotkey text the back end holds. */
export function getOpeningHotkey(invoke: InvokeCommand): Promise<string> {
  return invoke('get_opening_hotkey');
}

/** Registers a new hotkey; resolves with the text the back end now holds, rejects with its text. */
export function setOpeningHotkey(text: string, invoke: InvokeCommand): Promise<string> {
  return invoke('set_opening_hotkey', { hotkey: text });
}

/** Called once when the main view is built: the back end starts every run with the default. */
export async function reapplyStoredOpeningHotkey(invoke: InvokeCommand, storage: KeyValueStorage = pageStorage()): Promise<void> {
  const stored = readStoredOpeningHotkey(storage);
  if (stored === DEFAULT_OPENING_HOTKEY) return;
  await setOpeningHotkey(stored, invoke).catch(() => undefined);
}
