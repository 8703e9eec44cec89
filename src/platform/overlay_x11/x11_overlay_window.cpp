/*
 * Runs an override-redirect X11 window over a game's window: its connection, event loop, stacking,
 * pixels and shapes. create builds the Impl state that the public methods work on, and run turns X
 * events, queued private messages and the timer into OverlayEvents calls on one thread.
 * MessageQueue is the part meant for other threads. Notices about the client list and the active
 * window only drop cached values, which the next query reads again. place, show and the exposure
 * handling tell PresentArea what was lost, and present copies those boxes together with the
 * changed ones.
 */
#include "platform/overlay_x11/x11_overlay_window.h"

#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
// xcb/xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/desktop/x11_desktop.h"
#include "platform/desktop/x11_keys.h"
#include "platform/desktop/xcb_screen.h"
#include "platform/input_wait.h"
#include "platform/linux/eintr.h"
#include "platform/overlay_x11/display_scale.h"
#include "platform/overlay_x11/key_composer.h"
#include "platform/overlay_x11/present_area.h"

namespace orlu::platform::overlay_x11 {
namespace {

using Clock = std::chrono::steady_clock;

// The most of a present's pixels copied into one request at a time.
constexpr std::size_t kCopiedStripBytes = 256 * 1024;

// xcb allocates replies, events and errors with malloc, so they have to be released with free and
// not with delete.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
ReplyPtr<Reply> owned(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

// The two private messages in arrival order, and the wake signal that wakes the loop for them.
class MessageQueue final : public OverlayWindowMessages {
 public:
  MessageQueue(WakeSignal wake, WindowHandle window) : wake_(std::move(wake)), window_(window) {}
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  bool post_toggle(WindowHandle window) override { return post(window, OverlayMessage::kToggle); }
  bool post_state_changed(WindowHandle window) override {
    return post(window, OverlayMessage::kStateChanged);
  }

  int wake_fd() const { return wake_.poll_handle(); }
  // The signal is cleared before the queue is emptied. A message posted between the two steps is
  // then taken here, and at worst the loop wakes once more for an empty queue. In the other order
  // the signal of a message still in the queue could be cleared, and that message would wait until
  // something else woke the loop.
  std::deque<OverlayMessage> take() {
    wake_.clear();
    const std::lock_guard held(mutex_);
    return std::exchange(messages_, {});
  }
  // A poster may hold the queue longer than the window lives. With the handle at 0, post refuses
  // whatever comes later.
  void close_window() {
    const std::lock_guard held(mutex_);
    window_ = 0;
  }

 private:
  bool post(WindowHandle window, OverlayMessage message) {
    {
      const std::lock_guard held(mutex_);
      // Compared under the lock, so a post that races with close_window is either queued before it
      // or refused after it.
      if (window == 0 || window != window_) {
        return false;
      }
      messages_.push_back(message);
    }
    // A full wake counter already wakes the loop, so a message queued is a message seen.
    wake_.raise();
    return true;
  }

  const WakeSignal wake_;
  std::mutex mutex_;
  WindowHandle window_;
  std::deque<OverlayMessage> messages_;
};

// The depth-32 TrueColor visual of the screen, when it has one.
xcb_visualtype_t* argb_visual(const xcb_screen_t* screen) {
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem != 0;
       xcb_depth_next(&depth)) {
    if (depth.data->depth != 32) {
      continue;
    }
    for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem != 0;
         xcb_visualtype_next(&visual)) {
      if (visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
        return visual.data;
      }
    }
  }
  return nullptr;
}

// Capital letters are folded to small ones before the lookup, XK_Q to XK_q, so both name the same
// key.
std::optional<KeyCode> key_of_keysym(xkb_keysym_t keysym) {
  if (keysym >= XK_A && keysym <= XK_Z) {
    keysym = keysym - XK_A + XK_a;
  }
  return desktop::keysym_key(keysym);
}

// Left and right Shift, Ctrl and Alt fold into one kind each and Meta counts as Alt, while the two
// Win keys stay apart. The numeric pad's Enter has a keysym other than XK_Return, so it goes
// through the general lookup.
OverlayKey overlay_key(xkb_keysym_t keysym) {
  using Kind = OverlayKey::Kind;
  switch (keysym) {
    case XK_Return:
      return OverlayKey::of(Kind::kEnter);
    case XK_Shift_L:
    case XK_Shift_R:
      return OverlayKey::of(Kind::kShift);
    case XK_Control_L:
    case XK_Control_R:
      return OverlayKey::of(Kind::kCtrl);
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
      return OverlayKey::of(Kind::kAlt);
    case XK_Super_L:
      return OverlayKey::of(Kind::kLeftWin);
    case XK_Super_R:
      return OverlayKey::of(Kind::kRightWin);
    default:
      break;
  }
  if (const std::optional<KeyCode> key = key_of_keysym(keysym)) {
    return OverlayKey::of(*key);
  }
  return OverlayKey::of(Kind::kOther);
}

}  // namespace

// The state of one window, used without locks and therefore confined to the thread that runs its
// loop. `messages` is the exception: it locks inside and is shared with its posters. A half-built
// state must be destructible too, because create drops it whenever a step fails.
struct X11OverlayWindow::Impl {
  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  int screen_number = 0;
  xcb_window_t window = 0;
  xcb_gcontext_t gc = 0;
  std::uint8_t depth = 0;
  double scale = 1;
  std::unique_ptr<desktop::X11Desktop> desktop;
  std::optional<desktop::X11Keyboard> modifiers;
  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* key_state = nullptr;
  // Dead keys and compose sequences of the user's locale; none where it has no table.
  std::optional<KeyComposer> composer;
  // Negative while the server offers no XKB keyboard. No keymap is read then, so base_keysym finds
  // no symbol and typed_text stays empty.
  std::int32_t keyboard_device = -1;
  // Stays 0 until watch_keyboard has subscribed, and handle takes no event for an XKB one before
  // that.
  std::uint8_t xkb_event_base = 0;
  std::shared_ptr<MessageQueue> messages;
  xcb_atom_t client_list = 0;
  xcb_atom_t active_window = 0;
  // The root's _NET_ACTIVE_WINDOW as last read; read again after it changes.
  std::optional<std::uint64_t> active;
  // Kept apart from `active` because "no active window" is an answer worth caching as well.
  bool active_known = false;
  // The root's _NET_CLIENT_LIST as last read, so an idle tick makes no round trip; dropped by
  // its change notice. Without a window manager the root's children are read every time.
  std::optional<std::vector<std::uint64_t>> clients;
  xcb_atom_t wm_pid = 0;
  // The owners (_NET_WM_PID) of the windows the search last asked about, which do not change:
  // an idle search makes no round trip. An unnamed owner is dropped by its change notice.
  std::map<std::uint64_t, std::optional<std::uint32_t>> owners;
  xcb_atom_t wm_state = 0;
  xcb_atom_t wm_state_hidden = 0;
  xcb_atom_t compositor_selection = 0;
  // The XSETTINGS manager's selection, its settings property and the window that holds it.
  xcb_atom_t xsettings_selection = 0;
  xcb_atom_t xsettings_settings = 0;
  xcb_atom_t manager = 0;
  xcb_window_t xsettings_owner = XCB_WINDOW_NONE;

  // The next tick is counted from the moment the last one ran or the period was set, so missed
  // ticks are not made up for.
  std::chrono::milliseconds period{500};
  Clock::time_point next_tick = Clock::now();
  // Requests made between two paints fold into a single on_paint.
  bool paint_requested = false;
  bool shown = false;
  // Starts at the size the window is created with, so that place can tell a first resize from a
  // mere move.
  PixelRect box{0, 0, 1, 1};
  // The game window the overlay was last placed over and the root's child that holds it (its
  // frame), which the overlay is stacked directly above; the frame's restacking is watched.
  xcb_window_t game = XCB_WINDOW_NONE;
  xcb_window_t frame = XCB_WINDOW_NONE;
  // None until the first set_input_region, so even an empty first list is sent.
  std::optional<std::vector<PixelRect>> input_region;
  // The visible shape while no compositor runs; none: the whole window.
  std::optional<std::vector<PixelRect>> bounding;
  // What the window holds of the picture, and rows of a box narrower than the picture laid end
  // to end for one request.
  PresentArea presented;
  std::vector<std::uint8_t> strip;

  // Gives an empty string when the request fails or the property is absent or not made of 8-bit
  // items. The length asked for counts units of four bytes, so up to 262144 bytes are read.
  std::string property_bytes(xcb_window_t of, xcb_atom_t property, xcb_atom_t type) {
    auto reply = owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, of, property, type, 0, 65536), nullptr));
    if (!reply || reply->format != 8) {
      return {};
    }
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  }

  // The scale from the desktop's DPI, read again whenever the XSETTINGS manager, its settings
  // or the screen's resources change; a change repaints the window at the new scale.
  void read_scale() {
    auto owner = owned(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, xsettings_selection), nullptr));
    const xcb_window_t now = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    // The owner's events are selected before its property is read. A change after the read then
    // arrives as a notice, while in the other order one could slip in between unseen. An owner
    // already watched keeps its selection.
    if (now != xsettings_owner && now != XCB_WINDOW_NONE) {
      const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      xcb_change_window_attributes(connection, now, XCB_CW_EVENT_MASK, &events);
    }
    xsettings_owner = now;
    std::optional<double> from_settings;
    if (xsettings_owner != XCB_WINDOW_NONE) {
      const std::string bytes =
          property_bytes(xsettings_owner, xsettings_settings, XCB_GET_PROPERTY_TYPE_ANY);
      from_settings = xsettings_dpi(
          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    const double fresh = overlay_scale(
        from_settings,
        resource_dpi(property_bytes(screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING)));
    if (fresh != scale) {
      scale = fresh;
      paint_requested = true;
    }
  }

  // The queue is closed first, since posters may outlive this object. The xkb release functions
  // accept null. xcb_connect returns an object even when it fails, and that has to be disconnected
  // too. Disconnecting makes the server destroy the window, colormap and graphics context, so they
  // are not freed one by one.
  ~Impl() {
    if (messages) {
      messages->close_window();
    }
    xkb_state_unref(key_state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(xkb);
    if (connection != nullptr) {
      xcb_disconnect(connection);
    }
  }

  // Replaces the keymap, the key state and the modifier masks together, because they have to
  // describe the same keyboard mapping. When the server yields no new keymap, the former set stays
  // in use.
  void read_keymap() {
    if (keyboard_device < 0) {
      return;
    }
    xkb_keymap* fresh = xkb_x11_keymap_new_from_device(xkb, connection, keyboard_device,
                                                       XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (fresh == nullptr) {
      return;
    }
    xkb_state_unref(key_state);
    xkb_keymap_unref(keymap);
    keymap = fresh;
    // The new state starts from the modifiers and layout in effect at the server, so a Shift held
    // down during the change is not forgotten.
    key_state = xkb_x11_state_new_from_device(keymap, connection, keyboard_device);
    modifiers = desktop::X11Keyboard::read(connection);
  }

  // X gives Alt and Win no fixed bits: they sit on whichever of Mod1 to Mod5 the mapping assigns.
  // The masks therefore come from the mapping last read, and without one the set is empty.
  ModifierSet held(std::uint16_t state) const {
    ModifierSet set;
    if (!modifiers) {
      return set;
    }
    for (const Modifier m : {Modifier::ctrl, Modifier::alt, Modifier::shift, Modifier::win}) {
      if ((state & modifiers->modifier_mask({m})) != 0) {
        set.add(m);
      }
    }
    return set;
  }

  // The first layout's first keysym of the key, so letters are found whatever the layout.
  xkb_keysym_t base_keysym(xcb_keycode_t code) const {
    const xkb_keysym_t* syms = nullptr;
    // Layout 0 and level 0 are asked for outright, so neither the active layout nor Shift matters:
    // on a US layout Shift+1 is still found as the key 1 and not as an exclamation mark.
    if (keymap == nullptr || xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) < 1) {
      return XKB_KEY_NoSymbol;
    }
    // Keypad keys name their digits only while Num Lock is on: for them the state decides.
    if (syms[0] >= XK_KP_Space && syms[0] <= XK_KP_Equal && key_state != nullptr) {
      return xkb_state_key_get_one_sym(key_state, code);
    }
    return syms[0];
  }

  // The keyboard's layouts and state follow the server's XKB events, which arrive in order with
  // the key events.
  void watch_keyboard() {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (keyboard_device < 0 || extension == nullptr || extension->present == 0) {
      return;
    }
    // XKB events share this one event code and are told apart by their xkbType.
    xkb_event_base = extension->first_event;
    constexpr std::uint16_t kEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                      XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                      XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr std::uint16_t kMapParts =
        XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
        XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
        XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    constexpr std::uint16_t kStateParts =
        XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
        XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
        XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = kStateParts;
    details.stateDetails = kStateParts;
    // The two zeros are the masks for clearing and for selecting everything. With both empty, the
    // map masks and `details` decide which changes are reported.
    xcb_xkb_select_events_aux(connection, static_cast<xcb_xkb_device_spec_t>(keyboard_device),
                              kEvents, 0, 0, kMapParts, kMapParts, &details);
  }

  // An XKB event: a new keymap, or the layout group and modifiers now in effect.
  void handle_keyboard_event(const xcb_generic_event_t* event) {
    // XKB events begin with the same fields up to deviceID, so any of them can be read as a map
    // notice to learn its type and device.
    const auto* any = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event);
    if (any->deviceID != keyboard_device) {
      return;
    }
    if (any->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || any->xkbType == XCB_XKB_MAP_NOTIFY) {
      read_keymap();
    } else if (any->xkbType == XCB_XKB_STATE_NOTIFY && key_state != nullptr) {
      const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
      // The server's own modifier and layout values are copied in instead of being counted from
      // key presses, so changes made while another window had the keyboard are known here too.
      xkb_state_update_mask(key_state, state->baseMods, state->latchedMods, state->lockedMods,
                            static_cast<xkb_layout_index_t>(state->baseGroup),
                            static_cast<xkb_layout_index_t>(state->latchedGroup),
                            static_cast<xkb_layout_index_t>(state->lockedGroup));
    }
  }

  // What the key types in the layout and with the modifiers in effect, as whole code points,
  // after any dead key or compose sequence it ends.
  std::u32string typed_text(xcb_keycode_t code) {
    std::u32string text;
    if (key_state == nullptr) {
      return text;
    }
    // 0 stands for a key without a character, such as an arrow. Control characters do come through
    // as text: Ctrl+A gives U+0001.
    if (const std::uint32_t scalar = xkb_state_key_get_utf32(key_state, code); scalar != 0) {
      text.push_back(static_cast<char32_t>(scalar));
    }
    if (composer) {
      // The keysym is fed even when `text` is empty, because a dead key types nothing by itself
      // and still has to start its sequence.
      return composer->feed(xkb_state_key_get_one_sym(key_state, code), std::move(text));
    }
    return text;
  }

  // Handles one X event. Input goes straight on to `events`, while notices update cached state or
  // set the paint flag, which run acts on once the queued events are done.
  void handle(const xcb_generic_event_t* event, OverlayEvents& events) {
    // The top bit marks events sent by another client and is masked off. XKB's event code is given
    // out at run time, so it cannot be a case label. The test against 0 matters because X errors
    // arrive in this queue with the type 0.
    if (xkb_event_base != 0 && (event->response_type & 0x7F) == xkb_event_base) {
      handle_keyboard_event(event);
      return;
    }
    switch (event->response_type & 0x7F) {
      case XCB_EXPOSE: {
        // Without a compositor the server keeps no copy of the window: what it exposes is sent
        // again.
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        // The box is recorded so that the coming present copies it even where the picture itself
        // has not changed.
        presented.lose({expose->x, expose->y, expose->width, expose->height});
        paint_requested = true;
        break;
      }
      case XCB_BUTTON_PRESS: {
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        // Button 1 is the left one. The wheel arrives as buttons 4 and 5 and is ignored here, like
        // the other buttons.
        if (press->detail == 1) {
          events.on_left_press(press->event_x, press->event_y);
        }
        break;
      }
      case XCB_BUTTON_RELEASE: {
        const auto* release = reinterpret_cast<const xcb_button_release_event_t*>(event);
        if (release->detail == 1) {
          events.on_left_release(release->event_x, release->event_y);
        }
        break;
      }
      case XCB_KEY_PRESS: {
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        const OverlayKey key = overlay_key(base_keysym(press->detail));
        ModifierSet now = held(press->state);
        // X reports the modifiers as they were just before the event, so a Shift being pressed is
        // not yet in `state`. Adding it makes Ctrl followed by Shift arrive as Ctrl and Shift
        // together.
        if (const std::optional<Modifier> own = key.modifier()) {
          now.add(*own);
        }
        // Called once for each press, because it also moves the compose sequence on.
        const std::u32string text = typed_text(press->detail);
        events.on_key_press(key, now, text);
        break;
      }
      case XCB_KEY_RELEASE: {
        const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
        // The state from before the event still contains a modifier that is being let go:
        // releasing Shift reports Shift as held.
        events.on_key_release(overlay_key(base_keysym(release->detail)), held(release->state));
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        const xcb_atom_t atom = notify->atom;
        if (atom == wm_pid) {
          owners.erase(notify->window);
        } else if (atom == active_window) {
          // Only marked here, so several changes in a row cost one read at the next
          // active_window().
          active_known = false;
        } else if (atom == client_list) {
          clients.reset();
        } else if ((notify->window == screen->root && atom == XCB_ATOM_RESOURCE_MANAGER) ||
                   (notify->window == xsettings_owner && atom == xsettings_settings)) {
          read_scale();
        }
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        // A new XSETTINGS manager announces itself on the root window.
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // The second data item of a MANAGER announcement is the selection taken. Managers of other
        // selections announce themselves in the same way and are passed over.
        if (message->type == manager && message->format == 32 &&
            message->data.data32[1] == xsettings_selection) {
          read_scale();
        }
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* configured = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        // Restacking the overlay sends no such notice for the frame, so the answer to one does not
        // cause the next.
        if (frame != XCB_WINDOW_NONE && configured->window == frame && configured->event == frame) {
          restack_above_frame();
        }
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const xcb_window_t gone =
            reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        // read_scale finds the successor if there is one, and otherwise falls back to the screen's
        // resource.
        if (gone == xsettings_owner) {
          read_scale();
        }
        // With both forgotten, the next place looks the frame up again instead of stacking against
        // a window that is gone.
        if (gone == frame) {
          frame = XCB_WINDOW_NONE;
          game = XCB_WINDOW_NONE;
        }
        break;
      }
      case XCB_MAPPING_NOTIFY:
        read_keymap();
        break;
      // Errors of requests sent without a check also end here, such as one about a window that
      // closed in the meantime.
      default:
        break;
    }
  }

  // The root's child that holds `of` (`of` itself without a window manager), none when the
  // window is gone.
  std::optional<xcb_window_t> top_level_of(xcb_window_t of) {
    // Climbs one parent per round trip: a client inside a decoration frame leads to the frame,
    // whose parent is the root, and the frame is returned. The root has no parent, which ends the
    // climb as well.
    for (;;) {
      auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, of), nullptr));
      if (!tree) {
        return std::nullopt;
      }
      if (tree->parent == screen->root || tree->parent == XCB_WINDOW_NONE) {
        return of;
      }
      of = tree->parent;
    }
  }

  // Follows a new frame's restacking, and no longer the old one's.
  void watch_frame(xcb_window_t fresh) {
    if (fresh == frame) {
      return;
    }
    // Event masks are kept per client, so 0 ends this connection's notices from the old frame and
    // leaves those of other programs alone. If the old frame is already gone, the resulting error
    // is ignored by handle.
    if (frame != XCB_WINDOW_NONE) {
      const std::uint32_t none = 0;
      xcb_change_window_attributes(connection, frame, XCB_CW_EVENT_MASK, &none);
    }
    frame = fresh;
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, frame, XCB_CW_EVENT_MASK, &events);
  }

  // Moves the window to `sized` directly above the frame; the X error code when refused.
  std::optional<std::uint8_t> configure_above_frame(const PixelRect& sized) {
    // The values must stand in the order of the mask bits: x, y, width, height, sibling, stack
    // mode. The checked request costs a round trip, but it tells place at once when the frame is
    // no longer a sibling of the overlay.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(sized.x),
                                    static_cast<std::uint32_t>(sized.y),
                                    static_cast<std::uint32_t>(sized.width),
                                    static_cast<std::uint32_t>(sized.height),
                                    frame,
                                    XCB_STACK_MODE_ABOVE};
    auto failed = owned(xcb_request_check(
        connection,
        xcb_configure_window_checked(connection, window,
                                     XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT |
                                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                     values)));
    return failed ? std::optional(failed->error_code) : std::nullopt;
  }

  // The frame was restacked (the game raised, say): the overlay goes back directly above it.
  void restack_above_frame() {
    const std::uint32_t values[] = {frame, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(connection, window,
                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  }

  // Reads a list of 32-bit items, which may be window ids as well as numbers. An absent property
  // gives none and a present but empty one gives an empty list. top_level_windows relies on that
  // difference to tell a desktop without a client list from one with no clients.
  std::optional<std::vector<std::uint32_t>> cardinals(xcb_window_t of, xcb_atom_t property,
                                                      xcb_atom_t type) {
    auto reply = owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, of, property, type, 0, 4096), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) {
      return std::nullopt;
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values,
                                      values + xcb_get_property_value_length(reply.get()) / 4);
  }
};

X11OverlayWindow::X11OverlayWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11OverlayWindow::~X11OverlayWindow() = default;

// Builds the window unmapped, 1 x 1 and shaped to nothing, so place, show, a present and a drawn
// region are still needed before anything can be seen. Each early return drops `impl`, whose
// destructor releases what was made so far.
Result<std::unique_ptr<X11OverlayWindow>> X11OverlayWindow::create(const std::string& display,
                                                                   const Environment& env) {
  auto impl = std::make_unique<Impl>();
  // A null name makes xcb_connect use the DISPLAY variable.
  const char* name = display.empty() ? nullptr : display.c_str();
  impl->connection = xcb_connect(name, &impl->screen_number);
  if (xcb_connection_has_error(impl->connection) != 0) {
    return error("cannot open the X display");
  }
  xcb_connection_t* c = impl->connection;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  // The connection names its screen by number while the setup holds a list, so the iterator is
  // stepped forward to it.
  for (int i = 0; i < impl->screen_number && screens.rem != 0; ++i) {
    xcb_screen_next(&screens);
  }
  if (screens.rem == 0) {
    return error("the X display has no screen");
  }
  impl->screen = screens.data;
  auto desktop = desktop::X11Desktop::connect(display);
  if (!desktop) {
    return Error{desktop.error()};
  }
  impl->desktop = std::move(*desktop);

  // An ARGB window where the screen offers 32-bit pixels, else an opaque one of the root depth.
  const xcb_visualtype_t* visual = argb_visual(impl->screen);
  const xcb_visualid_t visual_id =
      visual != nullptr ? visual->visual_id : impl->screen->root_visual;
  impl->depth = visual != nullptr ? 32 : impl->screen->root_depth;
  // A window whose visual or depth differs from its parent's needs a colormap of its own visual
  // and an explicit border pixel. With the inherited ones the server would refuse to create it.
  const xcb_colormap_t colormap = xcb_generate_id(c);
  xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, impl->screen->root, visual_id);
  impl->window = xcb_generate_id(c);
  // In the order of the mask bits: background 0, border 0, override redirect 1, then events and
  // colormap. Background 0 is fully transparent at 32-bit depth, and override redirect keeps a
  // window manager from framing or placing the window.
  const std::uint32_t values[] = {0, 0, 1,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                      XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_KEY_PRESS |
                                      XCB_EVENT_MASK_KEY_RELEASE,
                                  colormap};
  auto created = owned(xcb_request_check(
      c,
      xcb_create_window_checked(c, impl->depth, impl->window, impl->screen->root, 0, 0, 1, 1, 0,
                                XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_id,
                                XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                                    XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                                values)));
  if (created) {
    return error("cannot create the overlay window (X error " +
                 std::to_string(created->error_code) + ")");
  }
  // WM_CLASS holds an instance name and a class name, each ended by a zero byte. Here both are the
  // same.
  const std::string window_class =
      std::string(kOverlayWindowClass) + '\0' + std::string(kOverlayWindowClass) + '\0';
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, impl->window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(window_class.size()), window_class.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, impl->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(kOverlayWindowTitle.size()),
                      kOverlayWindowTitle.data());
  xcb_change_property(
      c, XCB_PROP_MODE_REPLACE, impl->window, desktop::intern_atom(c, "_NET_WM_NAME"),
      desktop::intern_atom(c, "UTF8_STRING"), 8,
      static_cast<std::uint32_t>(kOverlayWindowTitle.size()), kOverlayWindowTitle.data());
  const auto pid = static_cast<std::uint32_t>(getpid());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, impl->window,
                      desktop::intern_atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  impl->gc = xcb_generate_id(c);
  xcb_create_gc(c, impl->gc, impl->window, 0, nullptr);
  // Clicks pass through everywhere until the first region is set, and nothing shows before the
  // first picture (without a compositor an undrawn window would show black).
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                       impl->window, 0, 0, 0, nullptr);
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                       impl->window, 0, 0, 0, nullptr);
  // Records the empty shape just sent, so that set_drawn_region knows there is a shape to remove
  // when a compositor runs.
  impl->bounding.emplace();

  impl->client_list = desktop::intern_atom(c, "_NET_CLIENT_LIST");
  impl->active_window = desktop::intern_atom(c, "_NET_ACTIVE_WINDOW");
  impl->wm_pid = desktop::intern_atom(c, "_NET_WM_PID");
  impl->wm_state = desktop::intern_atom(c, "_NET_WM_STATE");
  impl->wm_state_hidden = desktop::intern_atom(c, "_NET_WM_STATE_HIDDEN");
  // The active window and the client list are followed by their change notices instead of being
  // read on every tick.
  // The root's structure events carry the announcement of a new XSETTINGS manager.
  const std::uint32_t root_events =
      XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // Selected before read_scale and before the window lists are first read, so that a change after
  // the first reading is announced.
  xcb_change_window_attributes(c, impl->screen->root, XCB_CW_EVENT_MASK, &root_events);
  impl->compositor_selection =
      desktop::intern_atom(c, "_NET_WM_CM_S" + std::to_string(impl->screen_number));
  impl->xsettings_selection =
      desktop::intern_atom(c, "_XSETTINGS_S" + std::to_string(impl->screen_number));
  impl->xsettings_settings = desktop::intern_atom(c, "_XSETTINGS_SETTINGS");
  impl->manager = desktop::intern_atom(c, "MANAGER");
  impl->read_scale();
  // The first reading is no change of scale, so the paint it may have asked for is withdrawn.
  impl->paint_requested = false;

  impl->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  // The extension has to be set up on this connection before the keyboard's id, keymap or events
  // can be asked for. If that fails, read_keymap and watch_keyboard return at once and the window
  // works without keys.
  if (impl->xkb != nullptr &&
      xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                  nullptr) == 1) {
    impl->keyboard_device = xkb_x11_get_core_keyboard_device_id(c);
  }
  impl->read_keymap();
  impl->watch_keyboard();
  impl->composer = KeyComposer::for_user(impl->xkb, env);

  Result<WakeSignal> wake = create_wake_signal();
  if (!wake) {
    return error("cannot create the overlay's wake-up: " + wake.error());
  }
  impl->messages = std::make_shared<MessageQueue>(std::move(*wake), impl->window);
  // Requests that await no answer may still sit in the client's buffer, and run may start much
  // later.
  xcb_flush(c);
  return std::unique_ptr<X11OverlayWindow>(new X11OverlayWindow(std::move(impl)));
}

WindowHandle X11OverlayWindow::handle() const {
  return impl_->window;
}

std::shared_ptr<OverlayWindowMessages> X11OverlayWindow::poster() const {
  return impl_->messages;
}

// Each round prefers queued events, then one paint, then the timer, and waits only when none of
// them is due. A burst of exposures therefore ends in one paint. The loop ends only with an error,
// when the connection breaks or the wait fails.
Status X11OverlayWindow::run(OverlayEvents& events) {
  Impl& impl = *impl_;
  xcb_connection_t* c = impl.connection;
  impl.next_tick = Clock::now() + impl.period;
  for (;;) {
    // Sends what the callbacks of the last round requested, which could otherwise stay in the
    // buffer while the loop sleeps.
    xcb_flush(c);
    if (xcb_connection_has_error(c) != 0) {
      return error("the X connection was closed");
    }
    // Takes events already read from the socket. Waiting for a reply elsewhere can pull events
    // into this queue, and poll would not wake for those.
    if (auto event = owned(xcb_poll_for_queued_event(c))) {
      impl.handle(event.get(), events);
      continue;
    }
    if (impl.paint_requested) {
      // Cleared before the call, so a request made during on_paint leads to another paint.
      impl.paint_requested = false;
      events.on_paint();
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (now >= impl.next_tick) {
      // Counted from now: after a stall of two seconds with a period of 500 ms, one tick runs and
      // not four.
      impl.next_tick = now + impl.period;
      events.on_timer();
      continue;
    }
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0},
                     {impl.messages->wake_fd(), POLLIN, 0}};
    // Until the next tick, counted again after an interruption.
    const int polled = linux_impl::retry_on_eintr([&] {
      // Rounded up, because a remaining 0.4 ms cut down to 0 would make the loop spin until the
      // tick is due.
      const auto wait =
          std::chrono::ceil<std::chrono::milliseconds>(impl.next_tick - Clock::now()).count();
      return poll(fds, 2, static_cast<int>(std::max<decltype(wait)>(wait, 0)));
    });
    if (polled < 0) {
      return error(std::string("the overlay's wait failed: ") + std::strerror(errno));
    }
    if ((fds[1].revents & POLLIN) != 0) {
      for (const OverlayMessage message : impl.messages->take()) {
        events.on_message(message);
      }
    }
    // Error conditions count as well as input: the read then marks the connection as broken, and
    // the check at the top of the loop reports it.
    if (fds[0].revents != 0) {
      while (auto event = owned(xcb_poll_for_event(c))) {
        impl.handle(event.get(), events);
      }
    }
  }
}

// The wait starts afresh, so a shorter period counts from this call and not from the end of the
// old one.
void X11OverlayWindow::set_timer_period(std::chrono::milliseconds period) {
  impl_->period = period;
  impl_->next_tick = Clock::now() + period;
}

void X11OverlayWindow::flush() {
  xcb_flush(impl_->connection);
}

// Sets a plain flag and wakes nothing, so it belongs on the loop's own thread. Other threads reach
// the loop through the poster.
void X11OverlayWindow::request_paint() {
  impl_->paint_requested = true;
}

Status X11OverlayWindow::place(const PixelRect& box, std::uint64_t game) {
  Impl& impl = *impl_;
  // X does not allow a window without width or height, so an empty box becomes at least one pixel
  // in each direction.
  const PixelRect sized{box.x, box.y, std::max(box.width, 1), std::max(box.height, 1)};
  // The frame is looked up again for another game window, or when the one known is refused
  // (gone, or no longer the root's child after a window manager came or went).
  std::optional<std::uint8_t> failed;
  // The first attempt uses the known frame, which saves the lookup in the usual case of the same
  // game window. A refusal leads to one fresh lookup, and a second refusal is reported.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1 || impl.game != game || impl.frame == XCB_WINDOW_NONE) {
      const std::optional<xcb_window_t> frame = impl.top_level_of(static_cast<xcb_window_t>(game));
      if (!frame) {
        return error("the game's window is gone");
      }
      impl.game = static_cast<xcb_window_t>(game);
      impl.watch_frame(*frame);
    }
    failed = impl.configure_above_frame(sized);
    if (!failed) {
      break;
    }
  }
  if (failed) {
    return error("the X server refused to place the window (X error " + std::to_string(*failed) +
                 ")");
  }
  // By default X discards a window's contents when its size changes, so the next present has to
  // copy everything. A mere move leaves the record as it is.
  if (sized.width != impl_->box.width || sized.height != impl_->box.height) {
    impl_->presented.lose_all();
  }
  impl_->box = sized;
  return {};
}

void X11OverlayWindow::show() {
  xcb_map_window(impl_->connection, impl_->window);
  impl_->presented.lose_all();
  impl_->shown = true;
}

void X11OverlayWindow::hide() {
  xcb_unmap_window(impl_->connection, impl_->window);
  impl_->strip = {};
  impl_->shown = false;
}

bool X11OverlayWindow::shown() const {
  return impl_->shown;
}

// The size last accepted by the server in place, or 1 before that, and not the size of the
// picture.
std::int32_t X11OverlayWindow::width() const {
  return impl_->box.width;
}

std::int32_t X11OverlayWindow::height() const {
  return impl_->box.height;
}

double X11OverlayWindow::scale() const {
  return impl_->scale;
}

// `pixels` holds rows of four bytes per pixel from the top, without padding between them. The
// image requests are sent without waiting for the server, so an X error in one of them does not
// show in the returned status.
Status X11OverlayWindow::present(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                 std::uint32_t height, std::span<const PixelRect> changed) {
  const std::size_t stride = std::size_t{width} * 4;
  // 0x7FFF is the largest position the signed 16-bit fields of an image request can hold, so the
  // casts below lose nothing.
  if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF ||
      pixels.size() < stride * height) {
    return error("the picture does not fill its size");
  }
  Impl& impl = *impl_;
  // Strips that each fit one request.
  const std::size_t request_bytes =
      std::size_t{xcb_get_maximum_request_length(impl.connection)} * 4 - 64;
  // take counts the picture as held as soon as it is called, so the size check has to come first.
  // Otherwise a rejected picture's pixels would be considered shown and not be sent again.
  for (const PixelRect& box : impl.presented.take(changed, static_cast<std::int32_t>(width),
                                                  static_cast<std::int32_t>(height))) {
    const auto box_width = static_cast<std::uint32_t>(box.width);
    const std::size_t box_stride = std::size_t{box_width} * 4;
    // The rows of a narrower box lie apart in the picture and go out laid end to end, copied
    // a few at a time; those of a box as wide as the picture go out from where they are.
    const std::size_t strip_bytes =
        box_width == width ? request_bytes : std::min(request_bytes, kCopiedStripBytes);
    // A box 100 pixels wide takes 400 bytes a row, so a strip of 256 KiB holds 655 rows and a box
    // 1000 rows high goes out as 655 and 345. At least one row is taken, or the loop would not
    // move on.
    const auto rows =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, strip_bytes / box_stride));
    const auto bottom = static_cast<std::uint32_t>(box.y + box.height);
    for (auto top = static_cast<std::uint32_t>(box.y); top < bottom; top += rows) {
      const std::uint32_t count = std::min(rows, bottom - top);
      const std::uint8_t* first =
          pixels.data() + stride * top + std::size_t{4} * static_cast<std::size_t>(box.x);
      const std::uint8_t* data = first;
      if (box_width != width) {
        impl.strip.resize(box_stride * count);
        for (std::uint32_t row = 0; row < count; ++row) {
          // The source advances by a row of the picture and the target by a row of the box, which
          // closes the gaps between the rows.
          std::memcpy(impl.strip.data() + box_stride * row, first + stride * row, box_stride);
        }
        data = impl.strip.data();
      }
      // xcb has copied or written the bytes when this returns, so `strip` can be filled again for
      // the next request.
      xcb_put_image(impl.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, impl.window, impl.gc,
                    static_cast<std::uint16_t>(box_width), static_cast<std::uint16_t>(count),
                    static_cast<std::int16_t>(box.x), static_cast<std::int16_t>(top), 0, impl.depth,
                    static_cast<std::uint32_t>(box_stride * count), data);
    }
  }
  return {};
}

namespace {

// Narrows to the 16-bit fields X uses, so the boxes have to lie in that range already.
std::vector<xcb_rectangle_t> shape_rectangles(const std::vector<PixelRect>& boxes) {
  std::vector<xcb_rectangle_t> rects;
  rects.reserve(boxes.size());
  for (const PixelRect& box : boxes) {
    rects.push_back({static_cast<std::int16_t>(box.x), static_cast<std::int16_t>(box.y),
                     static_cast<std::uint16_t>(box.width),
                     static_cast<std::uint16_t>(box.height)});
  }
  return rects;
}

// Sets one of the window's shapes; a long list goes out in requests that each fit, the first
// setting the shape and the others adding to it.
void set_shape(xcb_connection_t* connection, xcb_window_t window, xcb_shape_kind_t kind,
               const std::vector<PixelRect>& boxes, xcb_clip_ordering_t ordering) {
  const std::vector<xcb_rectangle_t> rects = shape_rectangles(boxes);
  // The server states its limit in units of four bytes, and 64 bytes are kept back for the
  // request's header. At 8 bytes a rectangle, a limit of 65535 units gives (262140 - 64) / 8,
  // which is 32759 rectangles.
  const std::size_t per_request = std::max<std::size_t>(
      1, (std::size_t{xcb_get_maximum_request_length(connection)} * 4 - 64) / sizeof(rects[0]));
  std::size_t sent = 0;
  // The body runs at least once, because an empty list has to be sent too: it sets the shape to
  // nothing.
  do {
    const std::size_t count = std::min(per_request, rects.size() - sent);
    xcb_shape_rectangles(connection, sent == 0 ? XCB_SHAPE_SO_SET : XCB_SHAPE_SO_UNION, kind,
                         ordering, window, 0, 0, static_cast<std::uint32_t>(count),
                         rects.data() + sent);
    sent += count;
  } while (sent < rects.size());
}

}  // namespace

// Mouse input reaches the window inside `boxes` and passes through to what lies below elsewhere.
// The list is compared with the last one sent, so repeating it costs no request.
void X11OverlayWindow::set_input_region(const std::vector<PixelRect>& boxes) {
  if (impl_->input_region == boxes) {
    return;
  }
  set_shape(impl_->connection, impl_->window, XCB_SHAPE_SK_INPUT, boxes,
            XCB_CLIP_ORDERING_UNSORTED);
  impl_->input_region = boxes;
}

// Without a compositor there is no blending, so the window is cut to what is drawn. The boxes come
// from a callback because they are needed only in that case. They must be in YX-banded order, as
// banded_union returns them, since the request promises that order to the server.
void X11OverlayWindow::set_drawn_region(
    const std::function<std::vector<PixelRect>()>& drawn_boxes) {
  if (compositor_running()) {
    if (impl_->bounding) {
      // An empty mask removes the bounding shape, which makes the whole window visible again.
      // `bounding` then holds none, so this is sent once and not on each call.
      xcb_shape_mask(impl_->connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, impl_->window, 0,
                     0, XCB_PIXMAP_NONE);
      impl_->bounding.reset();
    }
    return;
  }
  std::vector<PixelRect> boxes = drawn_boxes();
  if (impl_->bounding == boxes) {
    return;
  }
  set_shape(impl_->connection, impl_->window, XCB_SHAPE_SK_BOUNDING, boxes,
            XCB_CLIP_ORDERING_YX_BANDED);
  impl_->bounding = std::move(boxes);
}

// A compositing manager owns the selection _NET_WM_CM_S followed by the screen's number. The owner
// is asked for on each call, at the cost of a round trip, so a compositor that starts or stops is
// noticed at the next one.
bool X11OverlayWindow::compositor_running() {
  auto reply = owned(xcb_get_selection_owner_reply(
      impl_->connection, xcb_get_selection_owner(impl_->connection, impl_->compositor_selection),
      nullptr));
  return reply && reply->owner != XCB_WINDOW_NONE;
}

void X11OverlayWindow::take_focus() {
  // X refuses the focus to a window that is not viewable, so a hidden overlay does not ask. Should
  // the overlay vanish while focused, the focus falls back to the window under the pointer.
  if (impl_->shown) {
    xcb_set_input_focus(impl_->connection, XCB_INPUT_FOCUS_POINTER_ROOT, impl_->window,
                        XCB_CURRENT_TIME);
  }
}

bool X11OverlayWindow::has_focus() {
  auto reply = owned(xcb_get_input_focus_reply(impl_->connection,
                                               xcb_get_input_focus(impl_->connection), nullptr));
  return reply && reply->focus == impl_->window;
}

std::optional<std::uint64_t> X11OverlayWindow::active_window() {
  Impl& impl = *impl_;
  if (!impl.active_known) {
    const auto active = impl.cardinals(impl.screen->root, impl.active_window, XCB_ATOM_WINDOW);
    // A window manager may write 0 for "no window", which is reported as none like an absent
    // property.
    impl.active = active && !active->empty() && active->front() != 0
                      ? std::optional<std::uint64_t>(active->front())
                      : std::nullopt;
    impl.active_known = true;
  }
  return impl.active;
}

// Asks the server for the actual input focus on each call. The answer may be a window inside the
// one active_window() names. The two excluded values are special markers and not windows.
std::optional<std::uint64_t> X11OverlayWindow::focus_window() {
  auto reply = owned(xcb_get_input_focus_reply(impl_->connection,
                                               xcb_get_input_focus(impl_->connection), nullptr));
  if (!reply || reply->focus == XCB_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT) {
    return std::nullopt;
  }
  return reply->focus;
}

// The focus is passed on directly only while the overlay itself has it, so it is not pulled away
// from a third window. The request through the desktop follows in either case, and its outcome is
// not reported.
void X11OverlayWindow::activate(std::uint64_t window) {
  if (has_focus()) {
    xcb_set_input_focus(impl_->connection, XCB_INPUT_FOCUS_POINTER_ROOT,
                        static_cast<xcb_window_t>(window), XCB_CURRENT_TIME);
  }
  (void)impl_->desktop->activate(static_cast<desktop::XWindowId>(window));
}

// Answers from the cached list, then from the window manager's client list, then from the root's
// children. The overlay is left out of the children by hand. A window manager does not manage
// override-redirect windows, so its list needs no such step.
std::vector<std::uint64_t> X11OverlayWindow::top_level_windows() {
  Impl& impl = *impl_;
  if (impl.clients) {
    return *impl.clients;
  }
  if (const auto clients = impl.cardinals(impl.screen->root, impl.client_list, XCB_ATOM_WINDOW)) {
    impl.clients.emplace(clients->begin(), clients->end());
    return *impl.clients;
  }
  std::vector<std::uint64_t> out;
  auto tree = owned(xcb_query_tree_reply(
      impl.connection, xcb_query_tree(impl.connection, impl.screen->root), nullptr));
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      if (children[i] != impl.window) {
        out.push_back(children[i]);
      }
    }
  }
  return out;
}

namespace {

// An absent property still yields a reply, with format 0, so the format has to be tested before
// the value is read. An owner of 0 counts as none.
std::optional<std::uint32_t> pid_of(const xcb_get_property_reply_t* reply) {
  if (reply == nullptr || reply->format != 32 || xcb_get_property_value_length(reply) < 4) {
    return std::nullopt;
  }
  const std::uint32_t value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
  return value != 0 ? std::optional(value) : std::nullopt;
}

}  // namespace

// Returns one owner per entry, in the order of `windows`. The properties not yet cached are all
// requested before the first reply is read, so many new windows cost about one round trip and
// known ones cost none.
std::vector<std::optional<std::uint32_t>> X11OverlayWindow::windows_pids(
    std::span<const std::uint64_t> windows) {
  Impl& impl = *impl_;
  xcb_connection_t* c = impl.connection;
  std::map<std::uint64_t, std::optional<std::uint32_t>> owners;
  std::vector<std::pair<std::uint64_t, xcb_get_property_cookie_t>> cookies;
  for (const std::uint64_t window : windows) {
    // A cached "no owner" is reused as well, until the window's property notice removes it.
    if (const auto known = impl.owners.find(window); known != impl.owners.end()) {
      owners.insert(*known);
    } else {
      cookies.emplace_back(window, xcb_get_property(c, 0, static_cast<xcb_window_t>(window),
                                                    impl.wm_pid, XCB_ATOM_CARDINAL, 0, 1));
    }
  }
  for (const auto& [window, cookie] : cookies) {
    const std::optional<std::uint32_t> pid =
        pid_of(owned(xcb_get_property_reply(c, cookie, nullptr)).get());
    if (!pid) {
      // An owner named later comes as a change notice of that window.
      const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(c, static_cast<xcb_window_t>(window), XCB_CW_EVENT_MASK,
                                   &events);
    }
    // If a window is listed twice, the first answer stays.
    owners.emplace(window, pid);
  }
  // Windows no longer asked about are forgotten.
  impl.owners = std::move(owners);
  std::vector<std::optional<std::uint32_t>> out;
  out.reserve(windows.size());
  for (const std::uint64_t window : windows) {
    // Each window asked about is in the map by now, so the lookup adds no entry.
    out.push_back(impl.owners[window]);
  }
  return out;
}

// A batch of one. windows_facts returns one result per window, so there is a first element.
X11OverlayWindow::WindowFacts X11OverlayWindow::window_facts(std::uint64_t window) {
  return windows_facts(std::span(&window, 1)).front();
}

std::vector<X11OverlayWindow::WindowFacts> X11OverlayWindow::windows_facts(
    std::span<const std::uint64_t> windows) {
  xcb_connection_t* c = impl_->connection;
  struct Cookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t states;
    xcb_get_property_cookie_t pid;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
  };
  // Every request of every window goes out before the first reply is awaited: one round trip.
  std::vector<Cookies> cookies;
  cookies.reserve(windows.size());
  for (const std::uint64_t window : windows) {
    const auto id = static_cast<xcb_window_t>(window);
    // A window that is gone makes its own replies null and leaves those of the others untouched.
    cookies.push_back({xcb_get_window_attributes(c, id),
                       xcb_get_property(c, 0, id, impl_->wm_state, XCB_ATOM_ATOM, 0, 64),
                       xcb_get_property(c, 0, id, impl_->wm_pid, XCB_ATOM_CARDINAL, 0, 1),
                       xcb_get_geometry(c, id),
                       xcb_translate_coordinates(c, id, impl_->screen->root, 0, 0)});
  }
  std::vector<WindowFacts> out;
  out.reserve(windows.size());
  for (const Cookies& sent : cookies) {
    // The five replies are collected even when the first shows that the window is gone, because
    // replies left unread would pile up in the connection.
    auto attributes = owned(xcb_get_window_attributes_reply(c, sent.attributes, nullptr));
    auto states = owned(xcb_get_property_reply(c, sent.states, nullptr));
    auto pid = owned(xcb_get_property_reply(c, sent.pid, nullptr));
    auto geometry = owned(xcb_get_geometry_reply(c, sent.geometry, nullptr));
    auto origin = owned(xcb_translate_coordinates_reply(c, sent.origin, nullptr));

    WindowFacts& facts = out.emplace_back();
    facts.exists = attributes != nullptr;
    // Viewable means that the window and all its ancestors are mapped, so a client inside an
    // unmapped frame counts as not mapped.
    facts.mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    if (states && states->format == 32) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states.get()));
      const int count = xcb_get_property_value_length(states.get()) / 4;
      // Minimised is read from the window manager's state list and not from `mapped`, because some
      // window managers keep minimised windows mapped.
      facts.minimised = std::find(atoms, atoms + count, impl_->wm_state_hidden) != atoms + count;
    }
    facts.pid = pid_of(pid.get());
    if (geometry && origin) {
      // The geometry's own x and y are relative to the parent, often a decoration frame. The
      // position therefore comes from translating the window's origin to the root, and only the
      // size is taken from the geometry.
      facts.client = PixelRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    }
  }
  return out;
}

}  // namespace orlu::platform::overlay_x11
