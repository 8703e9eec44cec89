/*
 * Turns global keyboard shortcuts into pressed and released calls on a handler, using passive key
 * grabs on the X root window. One service thread reads the events, changes the grabs and runs the
 * handler. Other threads queue a request, raise the wake signal and block on a future until that
 * thread answers. The thread loops over events, then requests, then a poll on both sources, until
 * the destructor sets the stop flag and joins it.
 */
#include "platform/desktop/x11_hotkeys.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/desktop/x11_keys.h"
#include "platform/desktop/xcb_screen.h"
#include "platform/input_wait.h"
#include "platform/thread.h"

namespace orlu::platform::desktop {
namespace {

// Identifies a shortcut as X reports it, with the lock modifiers left out; the ordering makes it
// usable as a map key.
struct Grab {
  xcb_keycode_t keycode;
  std::uint16_t modifiers;
  friend auto operator<=>(const Grab&, const Grab&) = default;
};

struct Request {
  bool register_shortcut;
  Shortcut shortcut;
  std::promise<Status> done;
};

}  // namespace

// The mutex guards requests and stopping. The connection, keyboard and handler are set before the
// thread starts and then used by that thread until it is joined.
struct X11HotkeyService::Impl {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  std::optional<X11Keyboard> keyboard;
  ShortcutEventHandler handler;
  WakeSignal wake;

  std::mutex mutex;
  std::deque<Request> requests;
  bool stopping = false;
  std::optional<Thread> thread;
  std::atomic<std::thread::id> owner{};

  // Owner thread only.
  std::map<Grab, Shortcut> grabs;
  std::map<Grab, bool> held;  // shortcut keys now down, to drop the keyboard's auto-repeat
  // One event read too early by deliver, waiting for next_event to hand it out.
  std::optional<xcb_generic_event_t*> lookahead;

  ~Impl() {
    if (connection != nullptr) {
      xcb_disconnect(connection);
    }
  }

  // X matches a grab's modifiers exactly, so a shortcut grabbed only plainly would go dead with
  // Caps Lock on. With Num Lock on mask 16 the variants are 0, 2, 16 and 18.
  std::array<std::uint16_t, 4> lock_variants() const {
    const std::uint16_t num = keyboard->num_lock_mask();
    return {0, XCB_MOD_MASK_LOCK, num, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | num)};
  }

  Result<Grab> grab_of(const Shortcut& shortcut) const {
    const std::optional<xcb_keycode_t> keycode = keyboard->keycode_for(key_keysym(shortcut.key));
    if (!keycode) {
      return error("no key code for " + std::string(key_code_name(shortcut.key)) +
                   " on this keyboard");
    }
    return Grab{*keycode, keyboard->modifier_mask(shortcut.modifiers)};
  }

  // Releases the first variant_count variants, in the order do_register grabs them, so that a
  // half-finished registration can be undone. Nothing waits for a reply here, hence the flush.
  void ungrab(const Grab& grab, std::size_t variant_count) {
    const auto variants = lock_variants();
    for (std::size_t i = 0; i < variant_count; ++i) {
      xcb_ungrab_key(connection, grab.keycode, root,
                     static_cast<std::uint16_t>(grab.modifiers | variants.at(i)));
    }
    xcb_flush(connection);
  }

  Status do_register(const Shortcut& shortcut) {
    Result<Grab> grab = grab_of(shortcut);
    if (!grab) {
      return error(grab.error());
    }
    // X lets one client repeat its own grab without an error, so duplicates must be caught here.
    if (grabs.count(*grab) != 0) {
      return error("hotkey already registered: " + describe_shortcut(shortcut));
    }
    const auto variants = lock_variants();
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const xcb_void_cookie_t cookie = xcb_grab_key_checked(
          connection, 1, root, static_cast<std::uint16_t>(grab->modifiers | variants.at(i)),
          grab->keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* failure = xcb_request_check(connection, cookie)) {
        std::free(failure);
        // Variant i was refused, so only those before it are held: a refusal at i = 2 releases
        // variants 0 and 1.
        ungrab(*grab, i);
        return error("hotkey is held by another program: " + describe_shortcut(shortcut));
      }
    }
    grabs.emplace(*grab, shortcut);
    return {};
  }

  Status do_unregister(const Shortcut& shortcut) {
    Result<Grab> grab = grab_of(shortcut);
    if (!grab) {
      return error(grab.error());
    }
    if (grabs.erase(*grab) == 0) {
      return error("hotkey not registered: " + describe_shortcut(shortcut));
    }
    // Forgetting the key state drops a release still to come and lets a later registration start
    // with the key up.
    held.erase(*grab);
    ungrab(*grab, lock_variants().size());
    return {};
  }

  Status execute(bool register_shortcut, const Shortcut& shortcut) {
    return register_shortcut ? do_register(shortcut) : do_unregister(shortcut);
  }

  // The handler runs on the service thread and may itself change shortcuts; waiting for the future
  // there would block the only thread able to fulfil it, so such calls execute directly. Checking
  // stopping under the queue's lock ensures that no request arrives after serve has taken its last
  // batch.
  Status submit(bool register_shortcut, const Shortcut& shortcut) {
    if (std::this_thread::get_id() == owner) {
      return execute(register_shortcut, shortcut);
    }
    std::future<Status> done;
    {
      std::lock_guard<std::mutex> locked(mutex);
      if (stopping) {
        return error("hotkey service stopped");
      }
      requests.push_back(Request{register_shortcut, shortcut, {}});
      done = requests.back().done.get_future();
    }
    wake.raise();
    return done.get();
  }

  xcb_generic_event_t* next_event() {
    if (lookahead) {
      xcb_generic_event_t* event = *lookahead;
      lookahead.reset();
      return event;
    }
    return xcb_poll_for_event(connection);
  }

  void deliver(const xcb_key_press_event_t& key, bool pressed) {
    // The 0xff drops the mouse button bits. State 0x116 (button 1, Num Lock on 0x10, Caps Lock,
    // Control) becomes 0x04, plain Control.
    const std::uint16_t relevant = static_cast<std::uint16_t>(
        key.state & ~(XCB_MOD_MASK_LOCK | keyboard->num_lock_mask()) & 0xff);
    Grab grab{key.detail, relevant};
    if (!pressed) {
      // The modifiers may be let go first: a release belongs to the held shortcut of its key.
      for (const auto& [candidate, down] : held) {
        if (down && candidate.keycode == key.detail) {
          grab = candidate;
          break;
        }
      }
    }
    const auto found = grabs.find(grab);
    // A release counts only after a reported press, so the handler gets no release without its
    // press.
    if (found == grabs.end() || (!pressed && !held[grab])) {
      return;
    }
    if (pressed) {
      if (held[grab]) {
        return;  // auto-repeat of a key already down
      }
      held[grab] = true;
    } else {
      // An auto-repeat release is followed at once by a press of the same key at the same time.
      xcb_generic_event_t* following = xcb_poll_for_event(connection);
      if (following != nullptr) {
        if ((following->response_type & 0x7f) == XCB_KEY_PRESS) {
          const auto* again = reinterpret_cast<xcb_key_press_event_t*>(following);
          if (again->detail == key.detail && again->time == key.time) {
            // With both events swallowed, held stays true and the handler sees one long press.
            std::free(following);
            return;
          }
        }
        // The slot is free, as next_event emptied it before this event was delivered. Keeping the
        // event here preserves the order.
        lookahead = following;
      }
      held[grab] = false;
    }
    // Copied because the handler may unregister this shortcut, which erases the map entry that
    // found points to.
    const Shortcut shortcut = found->second;
    handler(shortcut, pressed ? ShortcutState::pressed : ShortcutState::released);
  }

  void drain_events() {
    while (xcb_generic_event_t* event = next_event()) {
      const std::uint8_t type = event->response_type & 0x7f;
      if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        deliver(*reinterpret_cast<xcb_key_press_event_t*>(event), type == XCB_KEY_PRESS);
      }
      std::free(event);
    }
  }

  void serve() {
    // Set before any event or request is handled, so submit recognises calls made from the
    // handler.
    owner = std::this_thread::get_id();
    const int x_fd = xcb_get_file_descriptor(connection);
    for (;;) {
      drain_events();
      std::deque<Request> batch;
      {
        std::lock_guard<std::mutex> locked(mutex);
        batch.swap(requests);
        // Requests still queued get an answer, or their callers would wait forever. The grabs need
        // no release, as they end with the connection.
        if (stopping) {
          for (Request& request : batch) {
            request.done.set_value(error("hotkey service stopped"));
          }
          return;
        }
      }
      for (Request& request : batch) {
        request.done.set_value(execute(request.register_shortcut, request.shortcut));
      }
      // Checked requests can make xcb read key events into its own queue while it waits for
      // replies. The socket would then look idle to poll, so the events are drained again before
      // sleeping.
      if (!batch.empty()) {
        continue;
      }
      // Polling a dead connection would return at once each time and spin the loop.
      if (xcb_connection_has_error(connection) != 0) {
        wait_for_stop();
        return;
      }
      std::array<pollfd, 2> fds{{{x_fd, POLLIN, 0}, {wake.poll_handle(), POLLIN, 0}}};
      (void)poll(fds.data(), fds.size(), -1);
      // Cleared before the next pass takes the queue, so a request added after that raises the
      // signal anew.
      if ((fds[1].revents & POLLIN) != 0) {
        wake.clear();
      }
    }
  }

  // A broken connection serves no more; requests fail until the owner stops the service.
  void wait_for_stop() {
    for (;;) {
      std::deque<Request> batch;
      bool stop = false;
      {
        std::lock_guard<std::mutex> locked(mutex);
        batch.swap(requests);
        stop = stopping;
      }
      // Answered outside the lock, so new callers can queue meanwhile.
      for (Request& request : batch) {
        request.done.set_value(error("X connection lost"));
      }
      if (stop) {
        return;
      }
      pollfd fd{wake.poll_handle(), POLLIN, 0};
      (void)poll(&fd, 1, -1);
      wake.clear();
    }
  }
};

Result<std::unique_ptr<X11HotkeyService>> X11HotkeyService::start(const std::string& display,
                                                                  ShortcutEventHandler handler) {
  auto impl = std::make_unique<Impl>();
  impl->handler = std::move(handler);
  Result<XcbScreen> opened = connect_xcb_screen(display);
  if (!opened) {
    return Error{opened.error()};
  }
  impl->connection = opened->connection;
  xcb_screen_t* const screen = opened->screen;
  impl->root = screen->root;
  impl->keyboard = X11Keyboard::read(impl->connection);
  if (!impl->keyboard) {
    return error("cannot read the keyboard mapping");
  }
  Result<WakeSignal> wake = create_wake_signal();
  if (!wake) {
    return error("cannot create the hotkey wake-up pipe");
  }
  impl->wake = std::move(*wake);
  // The thread keeps this plain pointer. It stays valid because moving the unique_ptr leaves Impl
  // at its address, and the destructor joins the thread before Impl goes.
  Impl* raw = impl.get();
  Result<Thread> thread = spawn_thread("orlu-hotkeys", 0, [raw] { raw->serve(); });
  if (!thread) {
    return error("failed to spawn thread: " + thread.error());
  }
  impl->thread.emplace(std::move(*thread));
  return std::unique_ptr<X11HotkeyService>(new X11HotkeyService(std::move(impl)));
}

X11HotkeyService::X11HotkeyService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The flag must be set before the wake-up, or the thread could go back to sleep without seeing it.
// The join also waits for a running handler, so the service must not be destroyed from inside one.
X11HotkeyService::~X11HotkeyService() {
  {
    std::lock_guard<std::mutex> locked(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.raise();
  impl_->thread->join();
  // Only after the join may this thread touch the event, which nobody else will free.
  if (impl_->lookahead) {
    std::free(*impl_->lookahead);
  }
}

// Blocks until the service thread answers, which can include a running handler; a caller must not
// hold a lock that the handler needs.
Status X11HotkeyService::register_shortcut(const Shortcut& shortcut) {
  return impl_->submit(true, shortcut);
}

Status X11HotkeyService::unregister_shortcut(const Shortcut& shortcut) {
  return impl_->submit(false, shortcut);
}

}  // namespace orlu::platform::desktop
