// Dead keys and compose sequences over xkbcommon's compose tables: a dead acute and then "e"
// type one "é". Used by the overlay window on its own thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/environment.h"

namespace orlu::platform::overlay_x11 {

class KeyComposer {
 public:
  // The user's table: the file XCOMPOSEFILE names, else that of the locale (LC_ALL, LC_CTYPE or
  // LANG; ~/.XCompose where the user has one); none when no table can be read.
  static std::optional<KeyComposer> for_user(xkb_context* context, const Environment& env);
  // A table given in the Compose file format, for a known set of sequences.
  static std::optional<KeyComposer> from_table(xkb_context* context, std::string_view table,
                                               const std::string& locale);

  // What a key press types, given the keysym it produces and the text it would type alone:
  // that text when the key is no part of a sequence, nothing while a sequence goes on or when
  // the key cancels one, and the sequence's result when the key ends it.
  std::u32string feed(xkb_keysym_t keysym, std::u32string plain);

 private:
  struct Free {
    void operator()(xkb_compose_table* table) const { xkb_compose_table_unref(table); }
    void operator()(xkb_compose_state* state) const { xkb_compose_state_unref(state); }
  };
  static std::optional<KeyComposer> over(xkb_compose_table* table);

  std::unique_ptr<xkb_compose_table, Free> table_;
  std::unique_ptr<xkb_compose_state, Free> state_;
};

// The locale whose compose table applies: the first set of LC_ALL, LC_CTYPE and LANG, else "C".
std::string compose_locale(const std::optional<std::string>& lc_all,
                           const std::optional<std::string>& lc_ctype,
                           const std::optional<std::string>& lang);

}  // namespace orlu::platform::overlay_x11
