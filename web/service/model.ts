// The one shape every page model has: the current snapshot, and a subscription told of every new
// one. Views read it through useModel; the overlay road and tests read the same two calls.
export interface Model<S> {
  getSnapshot(): S;
  subscribe(listener: (snapshot: S) => void): () => void;
}

/** A model's state holder: `set` replaces the snapshot and tells the listeners when it changed. */
export class Store<S> implements Model<S> {
  private readonly listeners = new Set<(snapshot: S) => void>();

  constructor(private snapshot: S) {}

  getSnapshot(): S {
    return this.snapshot;
  }

  subscribe(listener: (snapshot: S) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  set(next: S): void {
    if (next === this.snapshot) return;
    this.snapshot = next;
    for (const listener of [...this.listeners]) listener(next);
  }

  /** Drops every listener (the model's owner is gone). */
  clearListeners(): void {
    this.listeners.clear();
  }
}
