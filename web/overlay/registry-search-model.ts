// One registry lookup, as either window runs it: a Dota ID is asked exactly, anything else by name;
// a new lookup or a close drops the answer of the one before.
import type { ApiClient } from '../service/api-client';
import { searchErrorText } from '../service/errors';
import { Store, type Model } from '../service/model';
import { classifySearchQuery, type RegistryAnswer } from './registry-search';

export type RegistryLookupState = { kind: 'idle' } | { kind: 'loading' } | RegistryAnswer | { kind: 'error'; message: string };

export type FinishedLookup = RegistryAnswer | { kind: 'error'; message: string };

export const IDLE_LOOKUP: RegistryLookupState = Object.freeze({ kind: 'idle' });

export class RegistrySearchModel implements Model<RegistryLookupState> {
  private readonly store = new Store<RegistryLookupState>(IDLE_LOOKUP);
  private generation = 0;

  constructor(private readonly api: Pick<ApiClient, 'getPlayer' | 'searchPlayerProfiles'>) {}

  getSnapshot(): RegistryLookupState {
    return this.store.getSnapshot();
  }

  subscribe(listener: (state: RegistryLookupState) => void): () => void {
    return this.store.subscribe(listener);
  }

  /** Looks the query up; the answer, or null when another lookup or a close came first. */
  async search(query: string): Promise<FinishedLookup | null> {
    const mine = ++this.generation;
    this.store.set({ kind: 'loading' });
    let next: FinishedLookup;
    try {
      next =
        classifySearchQuery(query) === 'dota_id'
          ? { kind: 'dota_id', player: await this.api.getPlayer(query.trim()) }
          : { kind: 'name', matches: (await this.api.searchPlayerProfiles(query)).matches };
    } catch (failure) {
      next = { kind: 'error', message: searchErrorText(failure) };
    }
    if (this.generation !== mine) return null;
    this.store.set(next);
    return next;
  }

  /** Drops the lookup under way (if any) and goes back to idle. */
  close(): void {
    this.generation += 1;
    this.store.set(IDLE_LOOKUP);
  }
}
