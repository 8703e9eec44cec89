import { parseDateText } from './date-text';

/** Whole seconds of an error answer's "retry-after" header; undefined unless it is plain digits. */
export function parseRetryAfterSeconds(header: string | null | undefined): number | undefined {
  if (header === null || header === undefined) return undefined;
  const text = header.trim();
  if (!/^[0-9]+$/.test(text)) return undefined;
  const seconds = Number(text);
  return Number.isSafeInteger(seconds) ? seconds : undefined;
}

const NO_HEADER_DELAY_MS = 2200;
const UNREADABLE_DELAY_MS = 10000;
const MIN_DELAY_MS = 1000;
const MAX_DELAY_MS = 60000;
const SECONDS_TEXT = /^(?:\d+(?:\.\d*)?|\.\d+)$/;

function clampDelay(ms: number): number {
  return Math.min(MAX_DELAY_MS, Math.max(MIN_DELAY_MS, Math.round(ms)));
}

/** How long to wait before asking again for a roster that is not ready yet. */
export function notReadyRetryDelayMs(header: string | null | undefined, nowMs: number): number {
  const text = header?.trim() ?? '';
  if (text === '') return NO_HEADER_DELAY_MS;
  if (SECONDS_TEXT.test(text)) {
    const seconds = Number(text);
    if (Number.isFinite(seconds)) return clampDelay(seconds * 1000);
  }
  const date = parseDateText(text);
  if (date !== null) return clampDelay(date - nowMs);
  return UNREADABLE_DELAY_MS;
}
