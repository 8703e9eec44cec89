import { STEAM_ID64_BASE } from './constants';

// Unicode White_Space: JavaScript's \s covers all of it (and the byte-order mark) except U+0085.
const WHITE_SPACE_RUN = /[\s\u0085]+/gu;
const EDGE_WHITE_SPACE = /^[\s\u0085]+|[\s\u0085]+$/gu;

/**
 * The form in which the page compares player names. Russian has no casing rules of its own, so
 * the default lower case is the Russian one, without the engine's locale machinery.
 */
export function normalizeName(text: string): string {
  return text.replace(EDGE_WHITE_SPACE, '').toLowerCase().replace(WHITE_SPACE_RUN, ' ');
}

const MAX_DOTA_ID = 4294967295;

/** The SteamID64 of a Dota ID as decimal text, exact beyond the range of a double; null when out of range. */
export function toSteamId64(dotaId: unknown): string | null {
  if (typeof dotaId !== 'number' || !Number.isSafeInteger(dotaId) || dotaId < 1 || dotaId > MAX_DOTA_ID) {
    return null;
  }
  return (STEAM_ID64_BASE + BigInt(dotaId)).toString();
}

/** The registry status of a player nobody has complained about (and of an unknown status). */
export const NO_STATUS_LABEL = 'Без статуса';

export const REGISTRY_STATUS_LABELS = [
  NO_STATUS_LABEL,
  'Токсик',
  'Руинер',
  'Повторный руинер',
  'Злостный руинер',
  'Системный руинер',
  'Переливер',
  'Получатель перелива',
  'Аккбаер',
] as const;

export type RegistryStatus = (typeof REGISTRY_STATUS_LABELS)[number];

export function normalizeRegistryStatus(text: unknown): RegistryStatus {
  const match = REGISTRY_STATUS_LABELS.find((label) => label === text);
  return match ?? NO_STATUS_LABEL;
}
