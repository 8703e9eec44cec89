// The hero catalogue: hero id to internal name, English display name and portrait path. The table
// (hero-catalog.json) is also read by the image generator, so every entry has its portrait.
import table from './hero-catalog.json';

export interface HeroInfo {
  readonly internalName: string;
  readonly displayName: string;
  readonly icon: string;
}

const HERO_PREFIX = 'npc_dota_hero_';

const catalog: ReadonlyMap<number, HeroInfo> = new Map(
  table.map((entry) => [
    entry.id,
    Object.freeze({
      internalName: `${HERO_PREFIX}${entry.name}`,
      displayName: entry.display_name,
      icon: `/heroes/${entry.name}.png`,
    }),
  ]),
);

/** The hero of a positive id in the table; null for anything else. */
export function heroById(id: unknown): HeroInfo | null {
  if (typeof id !== 'number' || !(id > 0)) return null;
  return catalog.get(id) ?? null;
}

/** Every id of the table, ascending. */
export function heroIds(): number[] {
  return [...catalog.keys()].sort((a, b) => a - b);
}

/** The display name, or "Hero #" and the id for an id the catalogue lacks. */
export function heroDisplayName(id: number): string {
  return heroById(id)?.displayName ?? `Hero #${id}`;
}

/** A hero's display name and portrait for the views, or null for an id the catalogue lacks. */
export function heroCard(id: number): { name: string; image: string } | null {
  const hero = heroById(id);
  return hero ? { name: hero.displayName, image: hero.icon } : null;
}
