/*
 * Turns keysyms into typed text with xkbcommon's compose state machine. for_user and from_table
 * both end in over, which pairs a compiled table with a fresh state. feed then moves that state on
 * by one key press per call, so presses must come in the order they were typed and a sequence may
 * span many calls.
 */
#include "platform/overlay_x11/key_composer.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "support/utf8.h"

namespace orlu::platform::overlay_x11 {

// Takes ownership of `table` even when no state can be made, since the half-built composer
// releases it on return. A composer handed out thus has both a table and a state, which feed
// relies on without a check.
std::optional<KeyComposer> KeyComposer::over(xkb_compose_table* table) {
  if (table == nullptr) {
    return std::nullopt;
  }
  KeyComposer composer;
  composer.table_.reset(table);
  composer.state_.reset(xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS));
  if (!composer.state_) {
    return std::nullopt;
  }
  return composer;
}

std::optional<KeyComposer> KeyComposer::for_user(xkb_context* context, const Environment& env) {
  if (context == nullptr) {
    return std::nullopt;
  }
  const std::string locale =
      compose_locale(env.get("LC_ALL"), env.get("LC_CTYPE"), env.get("LANG"));
  // A file that is named but cannot be opened gives no composer, without a return to the locale's
  // table. An empty value counts as unset.
  if (const std::optional<std::string> file = env.get("XCOMPOSEFILE"); file && !file->empty()) {
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
      return std::nullopt;
    }
    const std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return from_table(context, table, locale);
  }
  return over(
      xkb_compose_table_new_from_locale(context, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS));
}

std::optional<KeyComposer> KeyComposer::from_table(xkb_context* context, std::string_view table,
                                                   const std::string& locale) {
  if (context == nullptr) {
    return std::nullopt;
  }
  return over(xkb_compose_table_new_from_buffer(context, table.data(), table.size(), locale.c_str(),
                                                XKB_COMPOSE_FORMAT_TEXT_V1,
                                                XKB_COMPOSE_COMPILE_NO_FLAGS));
}

std::u32string KeyComposer::feed(xkb_keysym_t keysym, std::u32string plain) {
  // Modifier keys leave a sequence as it is (and must not repeat the last result).
  if (xkb_compose_state_feed(state_.get(), keysym) == XKB_COMPOSE_FEED_IGNORED) {
    return plain;
  }
  switch (xkb_compose_state_get_status(state_.get())) {
    case XKB_COMPOSE_COMPOSING:
    case XKB_COMPOSE_CANCELLED:
      return {};
    case XKB_COMPOSE_COMPOSED: {
      std::array<char, 64> buffer{};
      const int length = xkb_compose_state_get_utf8(state_.get(), buffer.data(), buffer.size());
      std::u32string text;
      // The length returned is that of the whole result even when the buffer cut it short, so it
      // is capped at 63, the most that fits before the terminating zero.
      const std::size_t written =
          length > 0 ? std::min(static_cast<std::size_t>(length), buffer.size() - 1) : 0;
      std::string_view rest(buffer.data(), written);
      while (!rest.empty()) {
        const std::optional<utf8::Decoded> decoded = utf8::decode_first(rest);
        if (!decoded) {
          // Bytes that do not decode end the text, and the characters before them are kept.
          break;
        }
        text.push_back(decoded->scalar);
        rest.remove_prefix(decoded->length);
      }
      if (text.empty()) {
        // A sequence whose result is only a keysym types that keysym's character.
        if (const std::uint32_t scalar =
                xkb_keysym_to_utf32(xkb_compose_state_get_one_sym(state_.get()));
            scalar != 0) {
          text.push_back(static_cast<char32_t>(scalar));
        }
      }
      return text;
    }
    case XKB_COMPOSE_NOTHING:
    default:
      return plain;
  }
}

std::string compose_locale(const std::optional<std::string>& lc_all,
                           const std::optional<std::string>& lc_ctype,
                           const std::optional<std::string>& lang) {
  for (const std::optional<std::string>* name : {&lc_all, &lc_ctype, &lang}) {
    // An empty variable counts as unset: an empty LC_ALL with LC_CTYPE unset lets LANG decide.
    if (*name && !(*name)->empty()) {
      return **name;
    }
  }
  return "C";
}

}  // namespace orlu::platform::overlay_x11
