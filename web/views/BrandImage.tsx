// The brand picture of the title bar. The shipped icon is 1254 px square; shown by an <img>, the
// engine keeps it decoded at full size and with its downscaled copies (8 MiB) for a 26-px picture.
// Decoded once and brought down to the size shown, only the small bitmap stays.
import { useEffect, useRef } from 'preact/hooks';

export const BRAND_IMAGE_PATH = '/app-icon.png';
const BRAND_IMAGE_SIDE = 26;

// Halving steps average each 2 x 2 pixels, as the engine's own downscaled copies do; one step
// from 1254 px to 26 would sample a pixel in 48 and show jagged edges.
async function scaledDown(source: Blob, side: number): Promise<ImageBitmap> {
  const step = (length: number) => Math.max(side, Math.ceil(length / 2));
  let bitmap = await createImageBitmap(source);
  try {
    while (bitmap.width > side || bitmap.height > side) {
      const smaller = await createImageBitmap(bitmap, {
        resizeWidth: step(bitmap.width),
        resizeHeight: step(bitmap.height),
        resizeQuality: 'high',
      });
      bitmap.close();
      bitmap = smaller;
    }
    return bitmap;
  } catch (error) {
    bitmap.close();
    throw error;
  }
}

async function drawBrand(canvas: HTMLCanvasElement, side: number, isCurrent: () => boolean): Promise<void> {
  const response = await fetch(BRAND_IMAGE_PATH);
  if (!response.ok) throw new Error(`${BRAND_IMAGE_PATH}: ${response.status}`);
  const bitmap = await scaledDown(await response.blob(), side);
  try {
    if (isCurrent()) canvas.getContext('2d')?.drawImage(bitmap, 0, 0, side, side);
  } finally {
    bitmap.close();
  }
}

export function BrandImage() {
  const canvas = useRef<HTMLCanvasElement>(null);
  const side = BRAND_IMAGE_SIDE * Math.max(1, Math.ceil(window.devicePixelRatio || 1));
  useEffect(() => {
    let current = true;
    if (canvas.current && typeof createImageBitmap === 'function') {
      // A picture that cannot be read leaves the place empty; the title bar works the same.
      drawBrand(canvas.current, side, () => current).catch(() => undefined);
    }
    return () => {
      current = false;
    };
  }, [side]);
  return <canvas ref={canvas} class="brand-image" width={side} height={side} aria-hidden="true" />;
}
