import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BRAND_IMAGE_PATH, BrandImage } from './BrandImage';

interface FakeBitmap {
  width: number;
  height: number;
  closed: boolean;
  close(): void;
}

function fakeBitmap(width: number, height: number, made: FakeBitmap[]): FakeBitmap {
  const bitmap = { width, height, closed: false, close: () => (bitmap.closed = true) };
  made.push(bitmap);
  return bitmap;
}

// The engine's calls stood in for: the fetched file decodes to a square of `side` pixels.
function standIn(side: number, options: { failAtWidth?: number } = {}) {
  const made: FakeBitmap[] = [];
  const drawImage = vi.fn();
  const fetchMock = vi.fn(async () => new Response(new Blob(['png'])));
  vi.stubGlobal('fetch', fetchMock);
  vi.stubGlobal(
    'createImageBitmap',
    vi.fn(async (source: unknown, resize?: { resizeWidth: number; resizeHeight: number }) => {
      if (!resize) return fakeBitmap(side, side, made);
      if (resize.resizeWidth === options.failAtWidth) throw new Error('decode failed');
      expect((source as FakeBitmap).closed).toBe(false);
      return fakeBitmap(resize.resizeWidth, resize.resizeHeight, made);
    }),
  );
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({ drawImage } as unknown as RenderingContext);
  return { made, drawImage, fetchMock };
}

async function settle(): Promise<void> {
  for (let turn = 0; turn < 20; turn += 1) await act(() => Promise.resolve());
}

let host: HTMLElement | null = null;
afterEach(() => {
  if (host) render(null, host);
  host = null;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function mount(): HTMLCanvasElement {
  const target = document.createElement('div');
  host = target;
  act(() => render(<BrandImage />, target));
  return target.querySelector('canvas.brand-image')!;
}

describe('brand image', () => {
  it('halves the 1254-px icon down to the 26-px canvas, draws the last bitmap and closes every one', async () => {
    const engine = standIn(1254);
    const canvas = mount();
    await settle();
    expect(engine.fetchMock).toHaveBeenCalledWith(BRAND_IMAGE_PATH);
    expect([canvas.width, canvas.height]).toEqual([26, 26]);
    expect(engine.made.map((bitmap) => bitmap.width)).toEqual([1254, 627, 314, 157, 79, 40, 26]);
    expect(engine.drawImage).toHaveBeenCalledTimes(1);
    expect(engine.drawImage.mock.calls[0]).toEqual([engine.made.at(-1), 0, 0, 26, 26]);
    expect(engine.made.every((bitmap) => bitmap.closed)).toBe(true);
  });

  it('draws twice the pixels on a screen of scale 2', async () => {
    vi.stubGlobal('devicePixelRatio', 2);
    const engine = standIn(1254);
    const canvas = mount();
    await settle();
    expect([canvas.width, canvas.height]).toEqual([52, 52]);
    expect(engine.made.map((bitmap) => bitmap.width)).toEqual([1254, 627, 314, 157, 79, 52]);
  });

  it('leaves the place empty and closes what it made when a step fails or the title bar is gone', async () => {
    const failing = standIn(1254, { failAtWidth: 157 });
    mount();
    await settle();
    expect(failing.made.map((bitmap) => bitmap.width)).toEqual([1254, 627, 314]);
    expect(failing.drawImage).not.toHaveBeenCalled();
    expect(failing.made.every((bitmap) => bitmap.closed)).toBe(true);

    vi.restoreAllMocks();
    const late = standIn(1254);
    mount();
    act(() => render(null, host!));
    await settle();
    expect(late.made).toHaveLength(7);
    expect(late.drawImage).not.toHaveBeenCalled();
    expect(late.made.every((bitmap) => bitmap.closed)).toBe(true);
  });
});
