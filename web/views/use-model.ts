// Renders a view from a page model (service/model.ts): its snapshot, drawn again on every new one.
import { useEffect, useState } from 'preact/hooks';
import type { Model } from '../service/model';

/** The model's current snapshot; the component renders again whenever the model publishes. */
export function useModel<T>(model: Model<T>): T {
  const [value, setValue] = useState<{ current: T }>(() => ({ current: model.getSnapshot() }));
  useEffect(() => {
    setValue({ current: model.getSnapshot() });
    return model.subscribe((next) => setValue({ current: next }));
  }, [model]);
  return value.current;
}
