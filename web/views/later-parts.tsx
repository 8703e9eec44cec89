// Parts of the page the first screen does not need come as script chunks of their own, loaded
// through import() when first used: the start parses less. A view shows nothing until its chunk has
// arrived (a few milliseconds from the embedded files), then renders as if it had been there; once
// loaded it renders at once on every later opening.
import type { VNode } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';

export type LoadPart<M> = () => Promise<M>;

// The loaded modules, by the loader that brought them: the engine keeps a module once loaded, this
// only lets a second opening render in the same pass instead of one frame later.
const loadedParts = new WeakMap<LoadPart<unknown>, unknown>();

function reportFailure(failure: unknown): void {
  console.error(`[page] a part of the page could not be loaded: ${String(failure)}`);
}

/** Loads the part `loader` brings; once it has arrived, a view of it renders in the pass that mounts it. */
export function loadLaterPart<M>(loader: LoadPart<M>): Promise<M> {
  return loader().then((module) => {
    loadedParts.set(loader, module);
    return module;
  });
}

/** The module `loader` brings, or null until it has arrived; a failed load is reported and retried at the next mount. */
export function useLaterPart<M>(loader: LoadPart<M>): M | null {
  const [module, setModule] = useState<M | null>(() => (loadedParts.get(loader) as M | undefined) ?? null);
  // A layout effect starts the load in the pass that mounted the view, not a frame later.
  useLayoutEffect(() => {
    if (module !== null) return undefined;
    let mounted = true;
    loadLaterPart(loader).then((loaded) => {
      if (mounted) setModule(loaded);
    }, reportFailure);
    return () => {
      mounted = false;
    };
  }, [loader, module]);
  return module;
}

/** What `render` makes of the module `load` brings: nothing until it has arrived. Mounted only when
 * the view is opened, so the chunk loads on first use. */
export function Later<M>({ load, render }: { load: LoadPart<M>; render: (module: M) => VNode }) {
  const module = useLaterPart(load);
  return module === null ? null : render(module);
}

/** Starts what `start` starts over the module `loader` brings, once it has arrived; the returned
 * function ends it, also before it started (then it never starts). */
export function startWhenLoaded<M>(loader: LoadPart<M>, start: (module: M) => () => void): () => void {
  let ended = false;
  let end: (() => void) | null = null;
  loadLaterPart(loader).then((module) => {
    if (!ended) end = start(module);
  }, reportFailure);
  return () => {
    ended = true;
    end?.();
    end = null;
  };
}
