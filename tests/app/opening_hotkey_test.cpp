/*
 * Covers the opening hotkey from its text to its registration with the shortcut service. Parsing
 * is strict about spelling and order; applying a text registers the new shortcut, unregisters the
 * old one, and then commits the record if it still equals the one read at the start. A failure on
 * the way is undone, so the service ends up holding the shortcut that the record names. The fake
 * service keeps both a call log and the set of registered identifiers, so order and outcome are
 * checked separately.
 */
#include "app/opening_hotkey.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace orlu::app {
namespace {

using platform::KeyCode;
using platform::make_shortcut;
using platform::Modifier;
using testing::FakeShortcutService;

TEST(ParseOpeningHotkey, AcceptedTexts) {
  struct Case {
    std::string_view text;
    platform::ModifierSet modifiers;
    KeyCode key;
  };
  // Modifiers come in the fixed order Ctrl, Alt, Shift, Win, and none is required: D alone parses.
  // Letters and digits are written as themselves and map to codes such as KeyD and Digit9, while
  // keys such as Space use their code name.
  const Case cases[] = {
      {"Ctrl+Shift+D", {Modifier::ctrl, Modifier::shift}, KeyCode::KeyD},
      {"Ctrl+Alt+Shift+Win+F12",
       {Modifier::ctrl, Modifier::alt, Modifier::shift, Modifier::win},
       KeyCode::F12},
      {"Alt+Numpad5", {Modifier::alt}, KeyCode::Numpad5},
      {"Win+Space", {Modifier::win}, KeyCode::Space},
      {"D", {}, KeyCode::KeyD},
      {"Z", {}, KeyCode::KeyZ},
      {"Shift+0", {Modifier::shift}, KeyCode::Digit0},
      {"Ctrl+9", {Modifier::ctrl}, KeyCode::Digit9},
      {"F1", {}, KeyCode::F1},
      {"Ctrl+F10", {Modifier::ctrl}, KeyCode::F10},
      {"Numpad0", {}, KeyCode::Numpad0},
      {"Alt+NumpadSubtract", {Modifier::alt}, KeyCode::NumpadSubtract},
      {"Ctrl+Backquote", {Modifier::ctrl}, KeyCode::Backquote},
      {"Ctrl+BracketRight", {Modifier::ctrl}, KeyCode::BracketRight},
      {"Shift+CapsLock", {Modifier::shift}, KeyCode::CapsLock},
      {"Ctrl+ArrowLeft", {Modifier::ctrl}, KeyCode::ArrowLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Result<OpeningHotkeyShortcut> parsed = parse_opening_hotkey(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, make_shortcut(c.modifiers, c.key));
  }
}

TEST(ParseOpeningHotkey, RefusedTexts) {
  // Matching is case-sensitive and the whole text must be used up, so a space at either end or a
  // trailing plus is refused. KeyD and Digit1 are code names, not accepted spellings, function
  // keys stop at F12, and Escape and Enter cannot be chosen.
  const std::string_view refused[] = {
      "Shift+Ctrl+D",  // wrong order
      "Ctrl+Ctrl+D",   // repeated
      "ctrl+D",       "Ctrl+d",      "Ctrl+",      "Ctrl++D",   " Ctrl+D",
      "Ctrl+D ",      "Ctrl+Escape", "Ctrl+Enter", "Ctrl+F13",  "",
      "F0",           "F01",         "F+1",        "Numpad10",  "Numpad",
      "KeyD",         "Digit1",      "Escape",     "Control+D", "Ctrl+Alt",
      "Win+Alt+D",    "Meta+D",      "+D",         "Ctrl+DD",   "Ctrl+Shift+D+",
  };
  for (const std::string_view text : refused) {
    SCOPED_TRACE(std::string(text));
    Result<OpeningHotkeyShortcut> parsed = parse_opening_hotkey(text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), "invalid opening hotkey");
  }
}

TEST(ParseOpeningHotkey, EveryNamedKeyWordIsItsCodeName) {
  const std::string_view words[] = {
      "End",           "Tab",          "Home",         "Comma",         "Equal",
      "Minus",         "Quote",        "Slash",        "Space",         "Period",
      "Delete",        "Insert",       "PageUp",       "ArrowUp",       "CapsLock",
      "PageDown",      "Backquote",    "Backslash",    "Semicolon",     "Backspace",
      "ArrowDown",     "ArrowLeft",    "NumpadAdd",    "ArrowRight",    "BracketLeft",
      "NumpadEnter",   "BracketRight", "NumpadDivide", "NumpadDecimal", "NumpadMultiply",
      "NumpadSubtract"};
  for (const std::string_view word : words) {
    Result<OpeningHotkeyShortcut> parsed = parse_opening_hotkey(word);
    ASSERT_TRUE(parsed.ok()) << word;
    // The key is turned back into its name and must equal the word that went in, so a word mapped
    // to the wrong key fails here.
    EXPECT_EQ(platform::key_code_name(parsed->key), word);
  }
}

OpeningHotkeyShortcut parsed(std::string_view text) {
  return parse_opening_hotkey(text).value();
}

// Separate from the fixture so that a table-driven test can build a fresh world for each case. A
// new guard already holds Ctrl+Shift+D, which the tests rely on as the old shortcut.
struct HotkeyWorld {
  OpeningHotkeyState stored() { return **state.lock(); }

  OpeningHotkeyGuard state;
  FakeShortcutService service;
};

class ApplyOpeningHotkey : public ::testing::Test, public HotkeyWorld {};

TEST_F(ApplyOpeningHotkey, NewShortcutReplacesTheOld) {
  service.registered.insert(parsed("Ctrl+Shift+D").identifier);
  Result<std::string> reply = apply_opening_hotkey(state, service, "Alt+F5");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, "Alt+F5");
  // Registering comes before unregistering, so if the new shortcut is taken the old one has not
  // been given up. The calls name keys by code, as in KeyD, while the reply and the record keep
  // the given text.
  EXPECT_EQ(service.calls,
            (std::vector<std::string>{"register Alt+F5", "unregister Ctrl+Shift+KeyD"}));
  EXPECT_EQ(service.registered, std::set<std::uint32_t>{parsed("Alt+F5").identifier});
  EXPECT_EQ(stored().text, "Alt+F5");
  EXPECT_EQ(stored().shortcut, parsed("Alt+F5"));
}

TEST_F(ApplyOpeningHotkey, SameShortcutCallsNoService) {
  Result<std::string> reply = apply_opening_hotkey(state, service, "Ctrl+Shift+D");
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, "Ctrl+Shift+D");
  EXPECT_TRUE(service.calls.empty());
}

TEST_F(ApplyOpeningHotkey, FailuresLeaveTheRecordAndRollBack) {
  struct Case {
    std::string name;
    std::function<void(HotkeyWorld&)> arrange;
    std::string hotkey;
    std::string expected_error;
    std::vector<std::string> expected_calls;
  };
  // If the old shortcut cannot be released, the new one is already registered and has to be
  // unregistered again: three calls, ending with Ctrl+Shift+D alone.
  const std::vector<Case> cases = {
      {"invalid text", [](auto&) {}, "ctrl+E", "invalid opening hotkey", {}},
      {"register fails",
       [](HotkeyWorld& t) { t.service.fail_register.insert(parsed("Ctrl+E").identifier); },
       "Ctrl+E",
       "hotkey held by another program",
       {"register Ctrl+KeyE"}},
      {"unregister of the old fails",
       [](HotkeyWorld& t) { t.service.fail_unregister.insert(parsed("Ctrl+Shift+D").identifier); },
       "Ctrl+E",
       "hotkey cannot be released",
       {"register Ctrl+KeyE", "unregister Ctrl+Shift+KeyD", "unregister Ctrl+KeyE"}},
      {"poisoned state",
       [](HotkeyWorld& t) { t.state.poison_for_test(); },
       "Ctrl+E",
       "hotkey state unavailable",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HotkeyWorld t;
    t.service.registered.insert(parsed("Ctrl+Shift+D").identifier);
    c.arrange(t);
    Result<std::string> reply = apply_opening_hotkey(t.state, t.service, c.hotkey);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), c.expected_error);
    EXPECT_EQ(t.service.calls, c.expected_calls);
    EXPECT_EQ(t.service.registered, std::set<std::uint32_t>{parsed("Ctrl+Shift+D").identifier});
    // A poisoned record cannot be read back, so that case rests on the service checks above.
    if (!t.state.poisoned()) {
      EXPECT_EQ(t.stored().text, "Ctrl+Shift+D");
    }
  }
}

TEST_F(ApplyOpeningHotkey, ConcurrentChangeWinsAndTheLoserUndoesItsRegistration) {
  service.registered.insert(parsed("Ctrl+Shift+D").identifier);
  // Another set lands between the copy and the commit.
  service.before_register = [this](const platform::Shortcut& shortcut) {
    // The hook runs while a registration is under way and takes the state lock itself, so that
    // lock must not be held across service calls. The test for Ctrl+E keeps the hook from acting
    // again when Alt+Q is registered later.
    if (shortcut == parsed("Ctrl+E")) {
      **state.lock() = OpeningHotkeyState("Alt+Q", parsed("Alt+Q"));
      service.registered.insert(parsed("Alt+Q").identifier);
    }
  };
  Result<std::string> reply = apply_opening_hotkey(state, service, "Ctrl+E");
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "opening hotkey changed concurrently");
  EXPECT_EQ(stored().text, "Alt+Q");
  // The commit finds Alt+Q where it expects Ctrl+Shift+D. The old shortcut is already released by
  // then, so after undoing Ctrl+E the service is given what the record now holds.
  EXPECT_EQ(service.calls,
            (std::vector<std::string>{"register Ctrl+KeyE", "unregister Ctrl+Shift+KeyD",
                                      "unregister Ctrl+KeyE", "register Alt+KeyQ"}));
  EXPECT_EQ(service.registered, std::set<std::uint32_t>{parsed("Alt+Q").identifier});
}

TEST_F(ApplyOpeningHotkey, CommitComparesTextAndShortcut) {
  const OpeningHotkeyState before = stored();
  const OpeningHotkeyState next("F2", parsed("F2"));
  OpeningHotkeyState other_text = before;
  other_text.text = "changed";
  EXPECT_FALSE(commit_opening_hotkey(state, other_text, next).ok());
  EXPECT_EQ(stored().text, "Ctrl+Shift+D");
  ASSERT_TRUE(commit_opening_hotkey(state, before, next).ok());
  EXPECT_EQ(stored().text, "F2");
  state.poison_for_test();
  // next is the stored record at this point, so the comparison would succeed; the error comes from
  // the poisoned lock.
  Status poisoned = commit_opening_hotkey(state, next, before);
  ASSERT_FALSE(poisoned.ok());
  EXPECT_EQ(poisoned.error(), "hotkey state unavailable");
  ASSERT_FALSE(read_opening_hotkey(state).ok());
  EXPECT_EQ(read_opening_hotkey(state).error(), "hotkey state unavailable");
}

}  // namespace
}  // namespace orlu::app
