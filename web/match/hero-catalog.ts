// The hero catalogue: hero id to internal name, English display name and portrait paths. The table
// (hero-catalog.json) is also read by the image generator, so every entry has its portrait and its
// half-size copy.
import table from './hero-catalog.json';

export interface HeroInfo {
  readonly internalName: string;
  readonly displayName: string;
  /** The portrait (256 x 144). */
  readonly icon: string;
  /** The portrait at half the size, for every place that draws it at most 64 x 36. */
  readonly thumbnail: string;
}

const HERO_PREFIX = 'npc_dota_hero_';
const PORTRAIT_FOLDER = '/heroes/';
const THUMBNAIL_FOLDER = '/hero-thumbnails/';
const PORTRAIT_PATH = /^\/heroes\/([a-z_]+\.png)$/;

/**
 * The half-size copy of a catalogue portrait's path; any other path as it is. A picture drawn
 * small decodes to a quarter of the memory.
 */
export function heroThumbnail(portrait: string): string {
  const file = PORTRAIT_PATH.exec(portrait)?.[1];
  return file === undefined ? portrait : `${THUMBNAIL_FOLDER}${file}`;
}

const catalog: ReadonlyMap<number, HeroInfo> = new Map(
  table.map((entry) => [
    entry.id,
    Object.freeze({
      internalName: `${HERO_PREFIX}${entry.name}`,
      displayName: entry.display_name,
      icon: `${PORTRAIT_FOLDER}${entry.name}.png`,
      thumbnail: `${THUMBNAIL_FOLDER}${entry.name}.png`,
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

/** A hero's display name and small portrait for the views, or null for an id the catalogue lacks. */
export function heroCard(id: number): { name: string; image: string } | null {
  const hero = heroById(id);
  return hero ? { name: hero.displayName, image: hero.thumbnail } : null;
}
