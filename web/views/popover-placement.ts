// Where the form popover goes: below its trigger when it fits, else above when there is more room
// there, always inside the viewport with a margin.
export const POPOVER_MARGIN = 10;
export const POPOVER_GAP = 5;
export const POPOVER_MAX_WIDTH = 370;

export interface TriggerRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface PopoverPlacement {
  position: 'fixed';
  width: number;
  maxHeight: number;
  left: number;
  top: number;
  opensUp: boolean;
}

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/** The popover's width in a viewport of that width. */
export function popoverWidth(viewportWidth: number): number {
  return clamp(viewportWidth - 2 * POPOVER_MARGIN, 0, POPOVER_MAX_WIDTH);
}

export function popoverPlacement(
  trigger: TriggerRect,
  viewportWidth: number,
  viewportHeight: number,
  contentHeight: number,
): PopoverPlacement {
  const margin = POPOVER_MARGIN;
  const gap = POPOVER_GAP;
  const width = popoverWidth(viewportWidth);
  const maxHeight = Math.max(viewportHeight - 2 * margin, 0);
  const height = Math.min(contentHeight, maxHeight);
  const below = viewportHeight - margin - trigger.bottom - gap;
  const above = trigger.top - margin - gap;
  const opensUp = below < height && above > below;
  const wantedTop = opensUp ? trigger.top - gap - height : trigger.bottom + gap;
  // The lower bound wins when the viewport is too small for both.
  const top = Math.max(margin, Math.min(wantedTop, viewportHeight - height - margin));
  const left = Math.max(margin, Math.min((trigger.left + trigger.right - width) / 2, viewportWidth - width - margin));
  return { position: 'fixed', width, maxHeight, left, top, opensUp };
}
