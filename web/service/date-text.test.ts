import { describe, expect, it } from 'vitest';
import { localDateText, parseDateText } from './date-text';
import { notReadyRetryDelayMs, parseRetryAfterSeconds } from './retry-after';

describe('parseDateText', () => {
  it.each<[string, number | null]>([
    ['2024-05-01T12:30:00Z', Date.UTC(2024, 4, 1, 12, 30, 0)],
    ['2024-05-01T12:30:00.123456+03:00', Date.UTC(2024, 4, 1, 9, 30, 0, 123)],
    ['2024-05-01 12:30:00-0130', Date.UTC(2024, 4, 1, 14, 0, 0)],
    ['2024-05-01T12:30', Date.UTC(2024, 4, 1, 12, 30)],
    ['2024-02-29T00:00:00Z', Date.UTC(2024, 1, 29)],
    ['1969-12-31T23:59:59Z', -1000],
    ['Sun, 06 Nov 1994 08:49:37 GMT', Date.UTC(1994, 10, 6, 8, 49, 37)],
    ['Sunday, 06-Nov-94 08:49:37 GMT', Date.UTC(1994, 10, 6, 8, 49, 37)],
    ['Sun Nov  6 08:49:37 1994', Date.UTC(1994, 10, 6, 8, 49, 37)],
    // Out of range fields and loose forms that Date.parse would take.
    ['2023-02-29T00:00:00Z', null],
    ['2024-13-01T00:00:00Z', null],
    ['2024-05-01T24:00:00Z', null],
    ['2024-05-01T12:60:00Z', null],
    ['2024-05-01T12:30:00+24:00', null],
    ['2024-05-01', null],
    ['2024-5-1T12:30:00Z', null],
    [' 2024-05-01T12:30:00Z', null],
    ['Mon, 06 Nov 1994 08:49:37 GMT', null],
    ['Sun, 06 Nov 1994 08:49:37 UTC', null],
    ['May 1, 2024', null],
    ['1714566600000', null],
    ['', null],
  ])('%j', (text, expected) => {
    expect(parseDateText(text)).toBe(expected);
  });
});

describe('parseRetryAfterSeconds', () => {
  it.each<[string | null, number | undefined]>([
    [' 17 ', 17],
    ['0', 0],
    ['1.5', undefined],
    ['soon', undefined],
    ['-3', undefined],
    ['', undefined],
    [null, undefined],
    ['99999999999999999999', undefined],
  ])('%j -> %j', (header, expected) => {
    expect(parseRetryAfterSeconds(header)).toBe(expected);
  });
});

describe('notReadyRetryDelayMs', () => {
  const now = Date.UTC(2024, 4, 1, 12, 0, 0);
  it.each<[string | null, number]>([
    [null, 2200],
    ['', 2200],
    ['  ', 2200],
    ['0', 1000],
    ['5', 5000],
    ['2.5', 2500],
    ['120', 60000],
    ['Wed, 01 May 2024 12:00:30 GMT', 30000],
    ['2024-05-01T12:00:12Z', 12000],
    ['Wed, 01 May 2024 11:00:00 GMT', 1000],
    ['later', 10000],
    ['-5', 10000],
  ])('%j -> %d ms', (header, expected) => {
    expect(notReadyRetryDelayMs(header, now)).toBe(expected);
  });
});

describe('localDateText', () => {
  // Local moments, read back as the engine's Russian short date gives them.
  it.each<[number, number, number, number]>([
    [2026, 11, 17, 12],
    [2024, 0, 5, 0],
    [2024, 1, 29, 23],
    [1999, 8, 9, 6],
    [2030, 9, 31, 18],
  ])('%i-%i-%i %i:00', (year, month, day, hour) => {
    const at = new Date(year, month, day, hour, 59).getTime();
    expect(localDateText(at)).toBe(new Date(at).toLocaleDateString('ru-RU'));
  });
});
