import { describe, expect, it } from 'vitest';
import { sameValue } from './same-value';

const handler = () => undefined;

describe('sameValue', () => {
  it.each([
    ['equal records, nested lists', { a: 1, b: [1, { c: 'x' }] }, { a: 1, b: [1, { c: 'x' }] }, true],
    ['a changed nested field', { a: 1, b: [1, { c: 'x' }] }, { a: 1, b: [1, { c: 'y' }] }, false],
    ['a missing key', { a: 1, b: undefined }, { a: 1, c: undefined }, false],
    ['maps by entries', new Map([[1, { w: 2 }]]), new Map([[1, { w: 2 }]]), true],
    ['maps with another value', new Map([[1, { w: 2 }]]), new Map([[1, { w: 3 }]]), false],
    ['sets by members', new Set(['a']), new Set(['a']), true],
    ['the same handler', { on: handler }, { on: handler }, true],
    ['another handler', { on: handler }, { on: () => undefined }, false],
    ['null against a record', null, {}, false],
  ])('%s', (_name, a, b, same) => {
    expect(sameValue(a, b)).toBe(same);
  });
});
