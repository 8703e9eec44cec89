import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../service/testing/deferred';
import { Later, startWhenLoaded } from './later-parts';

interface Part {
  Title: (props: { text: string }) => preact.JSX.Element;
}

const part: Part = { Title: ({ text }) => <h2 class="title">{text}</h2> };

let root: HTMLElement | null = null;
afterEach(() => {
  if (root) render(null, root);
  root?.remove();
  root = null;
});

// Lets the loader's promise chain and the re-render it asks for run.
const flush = () =>
  act(async () => {
    for (let round = 0; round < 5; round += 1) await Promise.resolve();
  });

function mount(node: preact.ComponentChild): HTMLElement {
  root = document.createElement('div');
  document.body.append(root);
  act(() => render(node, root as HTMLElement));
  return root;
}

describe('a part loaded on first use', () => {
  it('shows nothing until its chunk arrives, then the props of the latest render, and at once when opened again', async () => {
    const chunk = deferred<Part>();
    const load = vi.fn(() => chunk.promise);
    const shown = (text: string | null) => (text === null ? null : <Later load={load} render={({ Title }) => <Title text={text} />} />);
    const view = mount(<section class="frame">{shown('first')}</section>);
    expect(view.querySelector('.frame')?.innerHTML).toBe('');
    // Rendered again with new props before the chunk came: the latest ones show.
    act(() => render(<section class="frame">{shown('second')}</section>, view));
    chunk.resolve(part);
    await flush();
    expect(view.querySelector('.frame .title')?.textContent).toBe('second');
    expect(load).toHaveBeenCalledTimes(1);

    act(() => render(<section class="frame">{shown(null)}</section>, view));
    expect(view.querySelector('.title')).toBeNull();
    act(() => render(<section class="frame">{shown('third')}</section>, view));
    expect(view.querySelector('.frame .title')?.textContent).toBe('third');
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('reports a chunk that cannot load and tries again at the next opening', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const load = vi.fn<() => Promise<Part>>().mockRejectedValueOnce(new Error('gone')).mockResolvedValue(part);
    const view = mount(<Later load={load} render={({ Title }) => <Title text="x" />} />);
    await flush();
    expect(view.innerHTML).toBe('');
    expect(errors).toHaveBeenCalledWith('[page] a part of the page could not be loaded: Error: gone');
    act(() => render(null, view));
    act(() => render(<Later load={load} render={({ Title }) => <Title text="y" />} />, view));
    await flush();
    expect(view.querySelector('.title')?.textContent).toBe('y');
    errors.mockRestore();
  });
});

describe('a road started once its chunk has loaded', () => {
  it('starts over the loaded module and ends with the returned function', async () => {
    const chunk = deferred<{ start: () => () => void }>();
    const end = vi.fn();
    const start = vi.fn(() => end);
    const stop = startWhenLoaded(() => chunk.promise, (module) => module.start());
    expect(start).not.toHaveBeenCalled();
    chunk.resolve({ start });
    await chunk.promise;
    await Promise.resolve();
    expect(start).toHaveBeenCalledTimes(1);
    stop();
    expect(end).toHaveBeenCalledTimes(1);
    stop();
    expect(end).toHaveBeenCalledTimes(1);
  });

  it('never starts when ended before its chunk arrived', async () => {
    const chunk = deferred<{ start: () => () => void }>();
    const start = vi.fn(() => () => undefined);
    const stop = startWhenLoaded(() => chunk.promise, (module) => module.start());
    stop();
    chunk.resolve({ start });
    await chunk.promise;
    await Promise.resolve();
    expect(start).not.toHaveBeenCalled();
  });
});
