// The lookup the match screen hands to the roster poller. While the game itself lists all ten
// players, the service gets a 300 ms head start, then is asked to enrich the game's roster, and the
// game's roster stands in whenever the service cannot give the same ten players on the same teams.
import type { ApiClient } from '../service/api-client';
import type { Clock } from '../service/clock';
import type { LiveMatchPlayersResult, LiveRoster } from '../service/records';
import type { LocalGsiRoster } from './game-state';
import { localRosterAsLiveRoster, sameTeams } from './roster-merge';

export const PROBE_WAIT_MS = 300;

type RosterClient = Pick<ApiClient, 'getLiveMatchPlayers' | 'enrichLocalGsiRoster'>;

/** A signal that aborts with `parent` or after `ms`; `release` stops both. */
function boundedSignal(parent: AbortSignal, ms: number, clock: Clock): { signal: AbortSignal; release(): void } {
  const controller = new AbortController();
  const abort = () => controller.abort();
  if (parent.aborted) controller.abort();
  else parent.addEventListener('abort', abort, { once: true });
  const timer = clock.setTimeout(abort, ms);
  return {
    signal: controller.signal,
    release() {
      clock.clearTimeout(timer);
      parent.removeEventListener('abort', abort);
    },
  };
}

export class LiveRosterLookup {
  private roster: LocalGsiRoster | null = null;
  private enriched: LiveRoster | null = null;
  private initialized = false;

  constructor(
    private readonly client: RosterClient,
    private readonly clock: Clock,
  ) {}

  /** Whether the local roster changed (match or fingerprint). */
  setRoster(roster: LocalGsiRoster | null): boolean {
    const same =
      roster === this.roster ||
      (roster !== null &&
        this.roster !== null &&
        roster.match_id === this.roster.match_id &&
        roster.fingerprint === this.roster.fingerprint);
    if (same) return false;
    this.roster = roster;
    this.enriched = null;
    this.initialized = false;
    return true;
  }

  async lookup(matchId: number, target: string | null, signal: AbortSignal): Promise<LiveMatchPlayersResult> {
    const local = this.roster;
    if (local === null || local.match_id !== matchId) {
      return this.client.getLiveMatchPlayers(matchId, target ?? '', { signal });
    }
    if (!this.initialized) {
      this.initialized = true;
      return this.firstLookup(local, matchId, target, signal);
    }
    const known = this.enriched ?? localRosterAsLiveRoster(local);
    try {
      const answer = await this.client.getLiveMatchPlayers(matchId, target ?? '', { signal });
      if (answer.state === 'ready' && sameTeams(known.players, answer.data.players)) {
        if (this.roster === local) this.enriched = answer.data;
        return answer;
      }
    } catch {
      // The game's own roster stands in.
    }
    return { state: 'ready', data: known };
  }

  private async firstLookup(
    local: LocalGsiRoster,
    matchId: number,
    target: string | null,
    signal: AbortSignal,
  ): Promise<LiveMatchPlayersResult> {
    const localAsLive = localRosterAsLiveRoster(local);
    const probe = boundedSignal(signal, PROBE_WAIT_MS, this.clock);
    try {
      const answer = await this.client.getLiveMatchPlayers(matchId, target ?? '', { signal: probe.signal });
      if (answer.state === 'ready' && sameTeams(localAsLive.players, answer.data.players)) {
        this.keep(local, answer.data);
        return answer;
      }
    } catch {
      // Not known to the service yet: enrich the game's roster instead.
    } finally {
      probe.release();
    }
    let enriched: LiveRoster;
    try {
      enriched = await this.client.enrichLocalGsiRoster(matchId, local.players, { signal });
    } catch {
      enriched = localAsLive;
    }
    this.keep(local, enriched);
    return { state: 'ready', data: enriched };
  }

  // An answer for a roster that was replaced meanwhile is handed out but not kept.
  private keep(local: LocalGsiRoster, roster: LiveRoster): void {
    if (this.roster === local) this.enriched = roster;
  }
}
