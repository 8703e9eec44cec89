// Escape hides the window unless something inside the page handled it first (the hotkey capture,
// an open popover): those cancel the event, and this waits until every listener has seen it.
export function hideUnlessPrevented(event: Event, hideWindow: () => Promise<void>): void {
  // A task runs after the event has been dispatched to every listener, the later ones included.
  setTimeout(() => {
    if (!event.defaultPrevented) hideWindow().catch(() => undefined);
  }, 0);
}
