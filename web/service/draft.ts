// Draft recommendations: the user's side, the positions the user gave picked heroes, the request
// built from them, and a recommender that debounces requests and drops outdated answers.
import type { Clock, TimerId } from './clock';
import type { DraftKnownHero, DraftRecommendRequest, DraftRecommendResponse, DraftSide, LiveRosterPlayer } from './records';

export const DRAFT_DEBOUNCE_MS = 250;
export const DRAFT_TOP_K = 10;

export type HeroRelation = 'ally' | 'enemy';

export interface HeroPosition {
  position: number;
  source: 'manual';
}

/** From a player's Dota ID to the position the user gave its hero. */
export type HeroPositions = ReadonlyMap<number, HeroPosition>;

export type DraftRecommendationState =
  | { status: 'idle' }
  | { status: 'loading' }
  | { status: 'success'; data: DraftRecommendResponse }
  | { status: 'error' };

/** A hero's display name and portrait from the hero catalogue, or null for an unknown hero. */
export type HeroLookup = (heroId: number) => { name: string; image: string } | null;

/** The catalogue name, else the service's name, else "Hero #" and the ID. */
export function draftHeroName(heroes: HeroLookup, heroId: number, serviceName: string | null = null): string {
  return heroes(heroId)?.name ?? serviceName ?? `Hero #${heroId}`;
}

export function draftScoreLine(stage: number, score: number): string {
  return `${stage === 0 ? 'Популярность для позиции' : 'Совпадение с драфтом'} ${formatDraftScore(score)}`;
}

type DraftPlayer = Pick<LiveRosterPlayer, 'dota_id' | 'account_id' | 'hero_id' | 'team'>;

export function teamSideOf(team: number): DraftSide | null {
  if (team === 0 || team === 2) return 'radiant';
  if (team === 1 || team === 3) return 'dire';
  return null;
}

export function heroRelation(player: Pick<DraftPlayer, 'team'>, side: DraftSide): HeroRelation | null {
  const playerSide = teamSideOf(player.team);
  if (playerSide === null) return null;
  return playerSide === side ? 'ally' : 'enemy';
}

/** The side derived from the roster or the game's team name; null when the user must choose. */
export function resolveDraftSide(
  players: readonly DraftPlayer[] | null,
  viewerId: number | null,
  teamName: string | null,
): DraftSide | null {
  if (players && players.length > 0 && viewerId !== null) {
    const viewer = players.find((player) => player.dota_id === viewerId || player.account_id === viewerId);
    const side = viewer ? teamSideOf(viewer.team) : null;
    if (side !== null) return side;
  }
  const name = teamName?.trim().toLowerCase();
  return name === 'radiant' || name === 'dire' ? name : null;
}

const isPosition = (position: number) => Number.isInteger(position) && position >= 1 && position <= 5;

/** Gives a player's hero a position (or none); within one team each position has one holder. */
export function assignHeroPosition(
  positions: HeroPositions,
  players: readonly DraftPlayer[],
  dotaId: number,
  position: number | null,
): HeroPositions {
  if (position === null) {
    if (!positions.has(dotaId)) return positions;
    const next = new Map(positions);
    next.delete(dotaId);
    return next;
  }
  const player = players.find((candidate) => candidate.dota_id === dotaId);
  if (!isPosition(position) || !player) return positions;
  const next = new Map(positions);
  for (const other of players) {
    if (other.dota_id !== dotaId && other.team === player.team && next.get(other.dota_id)?.position === position) {
      next.delete(other.dota_id);
    }
  }
  next.set(dotaId, { position, source: 'manual' });
  return next;
}

function compareKnownHeroes(a: DraftKnownHero, b: DraftKnownHero): number {
  if (a.team !== b.team) return a.team < b.team ? -1 : 1;
  return a.position - b.position || a.hero_id - b.hero_id;
}

/** The picked heroes with a position, once each, sorted by relation, position and hero. */
export function buildKnownHeroes(
  players: readonly DraftPlayer[] | null,
  side: DraftSide | null,
  positions: HeroPositions,
): DraftKnownHero[] {
  if (!players || side === null) return [];
  const known: DraftKnownHero[] = [];
  const taken = new Set<number>();
  for (const player of players) {
    const entry = positions.get(player.dota_id);
    const heroId = player.hero_id;
    const team = heroRelation(player, side);
    if (!entry || !isPosition(entry.position) || heroId === null || heroId <= 0 || team === null || taken.has(heroId)) continue;
    taken.add(heroId);
    known.push({ hero_id: heroId, position: entry.position, team });
  }
  return known.sort(compareKnownHeroes);
}

export function isCurrentMatchId(matchId: number | null): matchId is number {
  return matchId !== null && Number.isSafeInteger(matchId) && matchId > 0;
}

export function buildDraftRequest(
  matchId: number | null,
  side: DraftSide | null,
  position: number | null,
  knownHeroes: DraftKnownHero[],
): DraftRecommendRequest | null {
  if (!isCurrentMatchId(matchId) || side === null || position === null) return null;
  return { side, required_position: position, known_heroes: knownHeroes, top_k: DRAFT_TOP_K };
}

export function draftRequestKey(request: DraftRecommendRequest): string {
  return JSON.stringify({
    side: request.side,
    required_position: request.required_position,
    known_heroes: [...request.known_heroes].sort(compareKnownHeroes).map(({ hero_id, position, team }) => ({ hero_id, position, team })),
    top_k: request.top_k,
  });
}

/** A score from 0 to 1 as a percentage with one decimal at most: 0.4567 gives "45.7%". */
export function formatDraftScore(score: number): string {
  return `${Math.round(score * 1000) / 10}%`;
}

export function draftPanelKey(matchId: number | null): string {
  return isCurrentMatchId(matchId) ? `draft:${matchId}` : 'draft:no-match';
}

export type RecommendDraft = (request: DraftRecommendRequest, signal: AbortSignal) => Promise<DraftRecommendResponse>;

/** Sends a changed request after a quiet 250 ms; answers of superseded requests are dropped. */
export class DraftRecommender {
  private key: string | null = null;
  private generation = 0;
  private timer: TimerId | null = null;
  private controller: AbortController | null = null;

  constructor(
    private readonly recommend: RecommendDraft,
    private readonly clock: Clock,
    private readonly debounceMs = DRAFT_DEBOUNCE_MS,
  ) {}

  update(request: DraftRecommendRequest | null, report: (state: DraftRecommendationState) => void): void {
    const key = request ? draftRequestKey(request) : null;
    if (key === this.key) return;
    this.cancelPending();
    this.key = key;
    this.generation += 1;
    const generation = this.generation;
    if (!request) {
      report({ status: 'idle' });
      return;
    }
    report({ status: 'loading' });
    this.timer = this.clock.setTimeout(() => {
      this.timer = null;
      const controller = new AbortController();
      this.controller = controller;
      const current = () => generation === this.generation && !controller.signal.aborted;
      let answer: Promise<DraftRecommendResponse>;
      try {
        answer = this.recommend(request, controller.signal);
      } catch (failure) {
        answer = Promise.reject(failure);
      }
      answer
        .then(
          (data) => {
            if (current()) report({ status: 'success', data });
          },
          () => {
            if (current()) report({ status: 'error' });
          },
        )
        .finally(() => {
          if (this.controller === controller) this.controller = null;
        });
    }, this.debounceMs);
  }

  cancelPending(): void {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
    this.controller?.abort();
    this.controller = null;
  }

  dispose(): void {
    this.cancelPending();
    this.key = null;
    this.generation += 1;
  }
}
