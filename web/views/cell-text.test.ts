import { describe, expect, it } from 'vitest';
import { complaintCountText, softHyphenated } from './cell-text';

describe('complaintCountText', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [99999, '99999'],
    [100000, '100к'],
    [999999, '999к'],
    [1000000, '1М'],
    [123456789, '123М'],
    [4294967295, '4294М'],
  ])('%d reads %s', (count, text) => {
    expect(complaintCountText(count)).toBe(text);
  });
});

describe('softHyphenated', () => {
  it.each([
    ['Подозрительный', 'По-до-зри-тель-ный'],
    ['Получатель перелива', 'По-лу-ча-тель перелива'],
    ['Разбойник', 'Ра-збой-ник'],
    ['Объявление', 'Объя-вле-ние'],
    ['Ожидание ID', 'Ожидание ID'],
    ['Без жалоб', 'Без жалоб'],
    ['ab', 'ab'],
    ['Tiltmaster_2000', 'Tiltmaster_2000'],
  ])('%s breaks as %s', (text, shown) => {
    expect(softHyphenated(text).replaceAll('\u00ad', '-')).toBe(shown);
    expect(softHyphenated(text).replaceAll('\u00ad', '')).toBe(text);
  });
});
