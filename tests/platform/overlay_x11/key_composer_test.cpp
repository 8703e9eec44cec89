// Dead keys and compose sequences, over a compose table of the test's own (so the verdict does
// not depend on the machine's locale or its compose files).
#include "platform/overlay_x11/key_composer.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/map_environment.h"

namespace orlu::platform::overlay_x11 {
namespace {

// The fourth row names its result only by keysym, so the composer has to derive the text from
// agrave itself. No row leads from dead_acute to x, which a case below uses as its unknown
// sequence.
constexpr std::string_view kTable = R"(
<dead_acute> <e>          : "é"
<dead_acute> <dead_acute> : "´"
<Multi_key> <o> <c>       : "©"
<dead_grave> <a>          : agrave
<Multi_key> <f> <a> <c>   : "😀"
)";

// An xkb context is reference counted: this drops the test's own reference when the unique_ptr
// goes.
struct ContextFree {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};

// A key press: its keysym and what it types alone.
struct Press {
  xkb_keysym_t keysym;
  // Empty for keys that type nothing alone, such as dead keys, Multi_key and Shift.
  std::u32string plain;
};

TEST(KeyComposer, SequencesTypeOneCharacterAndOtherKeysTypeThemselves) {
  const std::unique_ptr<xkb_context, ContextFree> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  ASSERT_NE(context, nullptr);
  const struct {
    std::string name;
    std::vector<Press> presses;
    // Holds one entry for each press, empty while a sequence is still open, so a case checks when
    // the text appears as well as what it is.
    std::vector<std::u32string> typed;
  } cases[] = {
      {"dead acute then e", {{XKB_KEY_dead_acute, U""}, {XKB_KEY_e, U"e"}}, {U"", U"é"}},
      {"a plain key", {{XKB_KEY_q, U"q"}}, {U"q"}},
      {"dead key twice", {{XKB_KEY_dead_acute, U""}, {XKB_KEY_dead_acute, U""}}, {U"", U"´"}},
      {"compose key sequence",
       {{XKB_KEY_Multi_key, U""}, {XKB_KEY_o, U"o"}, {XKB_KEY_c, U"c"}},
       {U"", U"", U"©"}},
      {"a result given only as a keysym",
       {{XKB_KEY_dead_grave, U""}, {XKB_KEY_a, U"a"}},
       {U"", U"à"}},
      {"a result outside the Basic Multilingual Plane",
       {{XKB_KEY_Multi_key, U""}, {XKB_KEY_f, U"f"}, {XKB_KEY_a, U"a"}, {XKB_KEY_c, U"c"}},
       {U"", U"", U"", U"😀"}},
      {"an unknown sequence types nothing, then keys type again",
       {{XKB_KEY_dead_acute, U""}, {XKB_KEY_x, U"x"}, {XKB_KEY_y, U"y"}},
       {U"", U"", U"y"}},
      {"Shift inside a sequence leaves it going, after it repeats nothing",
       {{XKB_KEY_dead_acute, U""},
        {XKB_KEY_Shift_L, U""},
        {XKB_KEY_e, U"e"},
        {XKB_KEY_Shift_L, U""},
        {XKB_KEY_z, U"z"}},
       {U"", U"", U"é", U"", U"z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new composer for each case, so a sequence left open by one cannot swallow keys of the
    // next.
    std::optional<KeyComposer> composer = KeyComposer::from_table(context.get(), kTable, "C");
    ASSERT_TRUE(composer.has_value());
    std::vector<std::u32string> typed;
    for (const Press& press : c.presses) {
      // The state of a sequence lives in the composer between calls: dead_acute returns nothing,
      // and the later e returns é in place of its plain e.
      typed.push_back(composer->feed(press.keysym, press.plain));
    }
    EXPECT_EQ(typed, c.typed);
  }
}

TEST(KeyComposer, TheUsersTableIsTheFileNamedOrTheLocales) {
  const std::unique_ptr<xkb_context, ContextFree> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  ASSERT_NE(context, nullptr);
  const std::string file = ::testing::TempDir() + "key_composer_test.compose";
  {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("<dead_acute> <e> : \"é\"\n", out);
    // Closing flushes the buffered line to the file, which has to happen before for_user reads it.
    std::fclose(out);
  }
  orlu::testing::MapEnvironment env;
  env.values = {{"XCOMPOSEFILE", file}, {"LANG", "C"}};
  std::optional<KeyComposer> named = KeyComposer::for_user(context.get(), env);
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->feed(XKB_KEY_dead_acute, U""), U"");
  EXPECT_EQ(named->feed(XKB_KEY_e, U"e"), U"é");
  env.values["XCOMPOSEFILE"] = file + ".missing";
  // LANG is still C here, yet a named file that does not exist gives no composer.
  EXPECT_FALSE(KeyComposer::for_user(context.get(), env).has_value());
  std::remove(file.c_str());
}

// LC_ALL comes before LC_CTYPE, and LC_CTYPE before LANG. An empty value counts as unset, so the
// third row falls through to en_US.UTF-8; with none of them set the result is C.
TEST(KeyComposer, LocaleOrder) {
  const struct {
    std::optional<std::string> lc_all, lc_ctype, lang;
    std::string locale;
  } cases[] = {
      {"ru_RU.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "ru_RU.UTF-8"},
      {std::nullopt, "de_DE.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"},
      {"", "", "en_US.UTF-8", "en_US.UTF-8"},
      {std::nullopt, std::nullopt, std::nullopt, "C"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compose_locale(c.lc_all, c.lc_ctype, c.lang), c.locale);
  }
}

}  // namespace
}  // namespace orlu::platform::overlay_x11
