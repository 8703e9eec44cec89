import { describe, expect, it } from 'vitest';
import { heroById, heroIds, heroThumbnail } from './hero-catalog';

const GAPS = [24, 115, 116, 117, 118, 122, 124, 125, 127, 130, 132, 133, 134, 139, 140, 141, 142, 143, 144, 146, 147, 148, 149, 150, 151, 152, 153, 154];

describe('hero catalogue', () => {
  it('holds 127 heroes with ids 1 to 155 and exactly the listed gaps', () => {
    const ids = heroIds();
    expect(ids).toHaveLength(127);
    const missing = Array.from({ length: 155 }, (_, i) => i + 1).filter((id) => !ids.includes(id));
    expect(missing).toEqual(GAPS);
  });

  it('has unique internal and display names, each portrait and its half-size copy named after the internal name', () => {
    const heroes = heroIds().map((id) => heroById(id)!);
    expect(new Set(heroes.map((hero) => hero.internalName)).size).toBe(127);
    expect(new Set(heroes.map((hero) => hero.displayName)).size).toBe(127);
    for (const hero of heroes) {
      expect(hero.internalName).toMatch(/^npc_dota_hero_[a-z_]+$/);
      expect(hero.icon).toBe(`/heroes/${hero.internalName.slice('npc_dota_hero_'.length)}.png`);
      expect(hero.thumbnail).toBe(heroThumbnail(hero.icon));
    }
  });

  it.each<[unknown, string | null]>([
    [1, 'Anti-Mage'],
    [11, 'Shadow Fiend'],
    [155, 'Largo'],
    [24, null],
    [0, null],
    [-1, null],
    [null, null],
    ['1', null],
    [1.5, null],
  ])('heroById(%j)', (id, name) => {
    expect(heroById(id)?.displayName ?? null).toBe(name);
  });

  it('gives Anti-Mage its internal name and portrait', () => {
    expect(heroById(1)).toEqual({
      internalName: 'npc_dota_hero_antimage',
      displayName: 'Anti-Mage',
      icon: '/heroes/antimage.png',
      thumbnail: '/hero-thumbnails/antimage.png',
    });
  });

  it.each([
    ['/heroes/antimage.png', '/hero-thumbnails/antimage.png'],
    ['/heroes/placeholder.svg', '/heroes/placeholder.svg'],
    ['/ranks/rank_1.png', '/ranks/rank_1.png'],
    ['https://example.com/heroes/axe.png', 'https://example.com/heroes/axe.png'],
    ['', ''],
  ])('heroThumbnail(%j)', (portrait, thumbnail) => {
    expect(heroThumbnail(portrait)).toBe(thumbnail);
  });
});
