// Renders a view from a plain state object that tells its listeners of every new state.
import { useEffect, useState } from 'preact/hooks';

export interface Observable<T> {
  getSnapshot(): T;
  subscribe(listener: (value: T) => void): () => void;
}

/** The model's current state; the component renders again whenever the model publishes. */
export function useObservable<T>(model: Observable<T>): T {
  const [value, setValue] = useState<{ current: T }>(() => ({ current: model.getSnapshot() }));
  useEffect(() => {
    setValue({ current: model.getSnapshot() });
    return model.subscribe((next) => setValue({ current: next }));
  }, [model]);
  return value.current;
}
