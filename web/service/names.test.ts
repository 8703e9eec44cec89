import { describe, expect, it } from 'vitest';
import { normalizeName, normalizeRegistryStatus, toSteamId64 } from './names';

describe('normalizeName', () => {
  it.each([
    ['  Vasya  ', 'vasya'],
    ['ПЁТР Иванов', 'пётр иванов'],
    ['a \t\n b', 'a b'],
    ['\u00a0No\u00a0Break\u00a0', 'no break'],
    ['\ufeffbom\u2003em\u0085nel\u3000', 'bom em nel'],
    ['', ''],
    [' \u2028 ', ''],
  ])('%j -> %j', (input, expected) => {
    expect(normalizeName(input)).toBe(expected);
  });

  // The Russian lower case, which the names were once compared in, for letters with casing rules.
  it.each(['ЁЛКА Ъ', 'ΟΔΟΣ ΣΑΣ', 'İstanbul I', 'ǅemal ẞ', 'ÀÉÎ Ⅻ'])('%j as in Russian', (input) => {
    expect(normalizeName(input)).toBe(input.toLocaleLowerCase('ru-RU'));
  });
});

describe('toSteamId64', () => {
  it.each<[unknown, string | null]>([
    [1, '76561197960265729'],
    [86745912, '76561198047011640'],
    // Above 2^53 a double would round these; the text must be exact.
    [4294967295, '76561202255233023'],
    [4294967294, '76561202255233022'],
    [0, null],
    [-1, null],
    [4294967296, null],
    [1.5, null],
    [Number.NaN, null],
    ['5', null],
    [null, null],
  ])('%j -> %j', (input, expected) => {
    expect(toSteamId64(input)).toBe(expected);
  });
});

describe('normalizeRegistryStatus', () => {
  it.each<[unknown, string]>([
    ['Руинер', 'Руинер'],
    ['Аккбаер', 'Аккбаер'],
    ['руинер', 'Без статуса'],
    ['', 'Без статуса'],
    [null, 'Без статуса'],
  ])('%j -> %j', (input, expected) => {
    expect(normalizeRegistryStatus(input)).toBe(expected);
  });
});
