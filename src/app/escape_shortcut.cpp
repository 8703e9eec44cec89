/*
 * Registers or unregisters the Escape shortcut on a task queue, where a request overtaken by a
 * newer generation is dropped.
 */
#include "app/escape_shortcut.h"

#include "app/opening_hotkey.h"

namespace orlu::app {

void EscapeShortcutRequests::schedule(bool register_shortcut) {
  const EscapeRequest request{generation_.fetch_add(1) + 1, register_shortcut};
  queue_.post([this, request] { serve(request); });
}

void EscapeShortcutRequests::serve(const EscapeRequest& request) {
  auto held = lock_.lock();
  if (!held) {
    return;
  }
  // With requests 1 and 2 scheduled, request 1 stops here if it runs after 2 was numbered.
  if (generation_.load() != request.generation) {
    return;
  }
  if (request.register_shortcut) {
    (void)service_.register_shortcut(escape_shortcut());
  } else {
    (void)service_.unregister_shortcut(escape_shortcut());
  }
}

}  // namespace orlu::app
