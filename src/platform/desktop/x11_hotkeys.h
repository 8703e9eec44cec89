// System-wide hotkeys on X11: each shortcut is a passive key grab on the root window, taken with
// every combination of Caps Lock and Num Lock so that the lock keys do not change the shortcut.
// The service owns its X connection and one thread that serves it: registration is callable
// from any thread and carried out on that thread; presses and releases reach the handler there.
#pragma once

#include <memory>
#include <string>

#include "platform/global_shortcut.h"
#include "support/result.h"

namespace orlu::platform::desktop {

class X11HotkeyService final : public GlobalShortcutService {
 public:
  // Connects to `display` (empty: $DISPLAY) and starts the serving thread "orlu-hotkeys".
  // `handler` runs on that thread; it must not block for long.
  static Result<std::unique_ptr<X11HotkeyService>> start(const std::string& display,
                                                         ShortcutEventHandler handler);
  // Stops and joins the thread and closes the connection (which releases every grab).
  ~X11HotkeyService() override;

  // Fail with "hotkey is held by another program: <shortcut>", "hotkey already registered:
  // <shortcut>", "hotkey not registered: <shortcut>" or "no key code for <key> on this
  // keyboard".
  Status register_shortcut(const Shortcut& shortcut) override;
  Status unregister_shortcut(const Shortcut& shortcut) override;

  struct Impl;

 private:
  explicit X11HotkeyService(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlu::platform::desktop
