// The Draft AI popover's state: open or closed, the side the user picked where the roster does not
// tell it, the user's position, the positions given to the picked heroes, and the recommendation
// for that draft, asked anew (after the recommender's wait) whenever the draft changes.
import type { Clock } from '../service/clock';
import {
  DraftRecommender,
  assignHeroPosition,
  buildDraftRequest,
  buildKnownHeroes,
  resolveDraftSide,
  type DraftRecommendationState,
  type HeroPositions,
  type RecommendDraft,
} from '../service/draft';
import { Store, type Model } from '../service/model';
import type { DraftSide, LiveRosterPlayer } from '../service/records';

/** What the match screen tells the popover about the match. */
export interface DraftRoster {
  readonly matchId: number | null;
  readonly players: LiveRosterPlayer[] | null;
  readonly viewerId: number | null;
  /** The team name the game reports for the local player. */
  readonly teamName: string | null;
}

export interface DraftPanelState {
  readonly open: boolean;
  /** The side the roster tells, or null when the user picks it. */
  readonly rosterSide: DraftSide | null;
  /** The side the recommendations are for: the roster's, else the picked one. */
  readonly side: DraftSide | null;
  readonly position: number | null;
  readonly heroPositions: HeroPositions;
  readonly recommendation: DraftRecommendationState;
}

export class DraftPanelModel implements Model<DraftPanelState> {
  private readonly store: Store<DraftPanelState>;
  private readonly recommender: DraftRecommender;
  private pickedSide: DraftSide | null = null;
  private disposed = false;

  constructor(
    private roster: DraftRoster,
    recommend: RecommendDraft,
    clock: Clock,
  ) {
    this.recommender = new DraftRecommender(recommend, clock);
    const rosterSide = resolveDraftSide(roster.players, roster.viewerId, roster.teamName);
    this.store = new Store<DraftPanelState>({
      open: false,
      rosterSide,
      side: rosterSide,
      position: null,
      heroPositions: new Map(),
      recommendation: { status: 'idle' },
    });
  }

  getSnapshot(): DraftPanelState {
    return this.store.getSnapshot();
  }

  subscribe(listener: (state: DraftPanelState) => void): () => void {
    return this.store.subscribe(listener);
  }

  /** The match as the screen now shows it; the recommendation follows the draft it describes. */
  setRoster(roster: DraftRoster): void {
    this.roster = roster;
    this.change({});
  }

  toggle(): void {
    this.change({ open: !this.state.open });
  }

  close(): void {
    this.change({ open: false });
  }

  pickSide(side: DraftSide | null): void {
    this.pickedSide = side;
    this.change({});
  }

  setPosition(position: number | null): void {
    this.change({ position });
  }

  /** Gives a picked hero a position (or none); the hero holding it in the same team gives it up. */
  setHeroPosition(dotaId: number, position: number | null): void {
    this.change({ heroPositions: assignHeroPosition(this.state.heroPositions, this.roster.players ?? [], dotaId, position) });
  }

  dispose(): void {
    this.disposed = true;
    this.recommender.dispose();
    this.store.clearListeners();
  }

  private get state(): DraftPanelState {
    return this.store.getSnapshot();
  }

  // Applies the change with the sides the roster and the pick give, then lets the recommender hear
  // of the draft (it asks again only when the request differs).
  private change(patch: Partial<Pick<DraftPanelState, 'open' | 'position' | 'heroPositions'>>): void {
    if (this.disposed) return;
    const { matchId, players, viewerId, teamName } = this.roster;
    const rosterSide = resolveDraftSide(players, viewerId, teamName);
    const next = { ...this.state, ...patch, rosterSide, side: rosterSide ?? this.pickedSide };
    this.store.set(next);
    const request = buildDraftRequest(matchId, next.side, next.position, buildKnownHeroes(players, next.side, next.heroPositions));
    this.recommender.update(request, (recommendation) => this.store.set({ ...this.state, recommendation }));
  }
}
