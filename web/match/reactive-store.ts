// A state record with reactions: after each change the reactions run in one fixed order, each only
// when its inputs' key changed; a change a reaction makes is seen by the reactions after it and by
// another pass. Listeners hear once per change, after the reactions settled.
import { Store, type Model } from '../service/model';

export interface Reaction {
  readonly name: string;
  key(): string;
  run(): void;
}

const MAX_PASSES = 16;

export class ReactiveStore<S extends object> implements Model<S> {
  private state: S;
  // The state the listeners last heard of; they hear again when the settled state differs.
  private readonly published: Store<S>;
  private reactions: readonly Reaction[] = [];
  private readonly reactionKeys = new Map<string, string>();
  private flushing = false;
  private batchDepth = 0;
  private readonly objectIds = new WeakMap<object, number>();
  private nextObjectId = 1;

  constructor(initial: S) {
    this.state = initial;
    this.published = new Store(initial);
  }

  /** The reactions in the order they run; their keys now count as seen. */
  setReactions(reactions: readonly Reaction[]): void {
    this.reactions = reactions;
    for (const reaction of reactions) this.reactionKeys.set(reaction.name, reaction.key());
  }

  getSnapshot(): S {
    return this.state;
  }

  subscribe(listener: (state: S) => void): () => void {
    return this.published.subscribe(listener);
  }

  clearListeners(): void {
    this.published.clearListeners();
  }

  /** An identity token for a value the reactions compare by object (live players, rows); 0 for null. */
  idOf(value: object | null): number {
    if (value === null) return 0;
    let id = this.objectIds.get(value);
    if (id === undefined) {
      id = this.nextObjectId++;
      this.objectIds.set(value, id);
    }
    return id;
  }

  update(patch: Partial<S>): void {
    this.state = { ...this.state, ...patch };
    if (this.batchDepth === 0) this.flush();
  }

  /** The changes of one handler are applied together before the reactions run. */
  batch(changes: () => void): void {
    this.batchDepth += 1;
    try {
      changes();
    } finally {
      this.batchDepth -= 1;
    }
    if (this.batchDepth === 0) this.flush();
  }

  // Runs the reactions until none has a changed key, then tells the listeners once.
  private flush(): void {
    if (this.flushing) return;
    this.flushing = true;
    try {
      for (let pass = 0; pass < MAX_PASSES; pass += 1) {
        let ran = false;
        for (const reaction of this.reactions) {
          const key = reaction.key();
          if (this.reactionKeys.get(reaction.name) === key) continue;
          this.reactionKeys.set(reaction.name, key);
          ran = true;
          reaction.run();
        }
        if (!ran) break;
      }
    } finally {
      this.flushing = false;
    }
    this.published.set(this.state);
  }
}
