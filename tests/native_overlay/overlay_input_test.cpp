/*
 * Checks the overlay's input rules as plain function calls: a key, character, click or toggle goes
 * in with the view state and a snapshot of the overlay state, and an outcome with actions and
 * flags comes back. The view state is changed in place, so calls in a row on one view depend on
 * their order, while the tests edit the snapshot themselves, playing the page's part. A text field
 * takes input only while the view holds it and the snapshot shows it open. The last test gathers
 * the emitted actions and compares them with the page's whole list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "native_overlay/controller/overlay_input.h"
#include "overlay_states.h"
#include "overlay_test_doubles.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;

using platform::KeyCode;
using platform::Modifier;
using platform::ModifierSet;
using Kind = OverlayKey::Kind;

// The overlay expanded, where its text fields are drawn.
OverlayViewState expanded_view() {
  OverlayViewState view;
  view.expanded = true;
  return view;
}

// "name" or "name row_key=... field=... value=..." for each action, in order.
std::vector<std::string> sent(const InputOutcome& outcome) {
  std::vector<std::string> lines;
  for (const NativeOverlayAction& action : outcome.actions) {
    std::string line(overlay_action_name(action.action));
    if (action.row_key) {
      line += " row_key=" + *action.row_key;
    }
    if (action.field) {
      line += " field=" + *action.field;
    }
    if (action.value) {
      line += " value=" + *action.value;
    }
    lines.push_back(line);
  }
  return lines;
}

using Lines = std::vector<std::string>;

OverlayHitTarget target(HitKind kind, std::string text = {}) {
  return {kind, std::move(text)};
}

// A state whose settings capture a new hotkey, and the input that holds the keyboard for it.
NativeOverlayState capturing_state() {
  NativeOverlayState state = plain_match_state();
  // The fixture's settings are open, which the capture needs; the flag alone on closed settings
  // would not show it.
  state.settings = full_native_state().settings;
  state.settings.hotkey_capture = true;
  return state;
}

// Modifiers are written in the order Ctrl, Alt, Shift, Win, whatever order the set lists them in.
// Escape drops its modifiers, so Ctrl+Escape is plain "Escape". A modifier pressed by itself gives
// a pending name built from the held set, not from the key: the right Win key with nothing held
// gives "pending:…". Both Enter keys and unknown keys have no name.
TEST(OverlayInput, HotkeyKeyNames) {
  const struct {
    OverlayKey key;
    ModifierSet held;
    std::optional<std::string> name;
  } cases[] = {
      {OverlayKey::of(KeyCode::KeyD), {Modifier::ctrl, Modifier::shift}, "Ctrl+Shift+D"},
      {OverlayKey::of(KeyCode::Digit5), {}, "5"},
      {OverlayKey::of(KeyCode::Numpad3), {Modifier::alt}, "Alt+Numpad3"},
      {OverlayKey::of(KeyCode::F12),
       {Modifier::win, Modifier::shift, Modifier::alt, Modifier::ctrl},
       "Ctrl+Alt+Shift+Win+F12"},
      {OverlayKey::of(KeyCode::Space), {Modifier::win}, "Win+Space"},
      {OverlayKey::of(KeyCode::Backquote), {}, "Backquote"},
      {OverlayKey::of(KeyCode::NumpadDecimal), {}, "NumpadDecimal"},
      {OverlayKey::of(KeyCode::Escape), {Modifier::ctrl}, "Escape"},
      {OverlayKey::of(Kind::kCtrl), {Modifier::ctrl}, "pending:Ctrl+…"},
      {OverlayKey::of(Kind::kShift), {Modifier::ctrl, Modifier::shift}, "pending:Ctrl+Shift+…"},
      {OverlayKey::of(Kind::kRightWin), {}, "pending:…"},
      {OverlayKey::of(Kind::kEnter), {Modifier::ctrl}, std::nullopt},
      {OverlayKey::of(KeyCode::NumpadEnter), {}, std::nullopt},
      {OverlayKey::of(Kind::kOther), {Modifier::ctrl}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hotkey_key_name(c.key, c.held), c.name) << c.name.value_or("<none>");
  }
}

TEST(OverlayInput, HotkeyCaptureKeys) {
  OverlayViewState state = expanded_view();
  // Capture needs both halves: this field held in the view and hotkey_capture set in the snapshot.
  // The end of the test removes the second half and the keys are let through again.
  state.text_input = TextInput{TextField::kHotkeyCapture};
  const NativeOverlayState snapshot = capturing_state();
  EXPECT_EQ(sent(overlay_key_down(state, &snapshot, OverlayKey::of(KeyCode::Escape), {})),
            Lines{"settings_hotkey_key value=Escape"});
  EXPECT_EQ(sent(overlay_key_down(state, &snapshot, OverlayKey::of(Kind::kCtrl), {Modifier::ctrl})),
            Lines{"settings_hotkey_key value=pending:Ctrl+…"});
  EXPECT_EQ(sent(overlay_key_down(state, &snapshot, OverlayKey::of(KeyCode::KeyD),
                                  {Modifier::ctrl, Modifier::shift})),
            Lines{"settings_hotkey_key value=Ctrl+Shift+D"});
  // Enter has no name: it goes on as Enter (here: nothing takes it).
  const InputOutcome enter = overlay_key_down(state, &snapshot, OverlayKey::of(Kind::kEnter), {});
  EXPECT_TRUE(enter.actions.empty());
  EXPECT_FALSE(enter.handled);

  // Releases: only modifiers, named by what stays held.
  EXPECT_EQ(sent(overlay_key_up(state, &snapshot, OverlayKey::of(Kind::kCtrl), {Modifier::ctrl})),
            Lines{"settings_hotkey_key value=pending:…"});
  // The set still contains the key being released, so it is taken out before naming: Ctrl and
  // Shift held, Shift released, leaves "pending:Ctrl+…".
  EXPECT_EQ(sent(overlay_key_up(state, &snapshot, OverlayKey::of(Kind::kShift),
                                {Modifier::ctrl, Modifier::shift})),
            Lines{"settings_hotkey_key value=pending:Ctrl+…"});
  EXPECT_EQ(sent(overlay_key_up(state, &snapshot, OverlayKey::of(Kind::kLeftWin), {Modifier::win})),
            Lines{"settings_hotkey_key value=pending:…"});
  // Releasing an ordinary key sends nothing, since its name already went out when it was pressed.
  EXPECT_FALSE(overlay_key_up(state, &snapshot, OverlayKey::of(KeyCode::KeyD), {}).handled);
  // The page ends the capture: its keys are the game's again, released or pressed.
  const NativeOverlayState ended = plain_match_state();
  // Even an unhandled release drops the stale field, as the next check shows, so the key press
  // after it finds no input to take it.
  EXPECT_FALSE(overlay_key_up(state, &ended, OverlayKey::of(Kind::kCtrl), {}).handled);
  EXPECT_FALSE(state.text_input);
  EXPECT_FALSE(overlay_key_down(state, &ended, OverlayKey::of(KeyCode::KeyD), {}).handled);
}

// Control characters below 0x20 and 0x7F are refused, yet 0x80 passes and becomes two bytes.
// Surrogate halves and values above 0x10FFFF are refused too, so what reaches a field is whole
// UTF-8: 0x1F600 arrives as four bytes in one piece.
TEST(OverlayInput, TypedCharacterFiltering) {
  const struct {
    char32_t character;
    std::optional<std::string> text;
  } cases[] = {
      {u'a', "a"},
      {u' ', " "},
      {0x00E9, "\xC3\xA9"},  // é in two bytes
      {0x0436, "ж"},
      {0xFFFD, "\uFFFD"},
      {0x1F, std::nullopt},
      {0x00, std::nullopt},
      {0x7F, std::nullopt},
      {0xD83D, std::nullopt},  // surrogate halves are no characters
      {0xDE00, std::nullopt},
      {0x80, "\xC2\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},  // an emoji, whole in four bytes
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typed_character(c.character), c.text) << static_cast<std::uint32_t>(c.character);
  }
}

// Which field a character goes to, what Backspace (8) and Enter (13) do there, and what the
// Delete key erases: each goes to the one field that holds the keyboard.
TEST(OverlayInput, CharactersByFocusedField) {
  struct Case {
    std::string name;
    std::optional<TextInput> input;
    // Puts the view and the snapshot into the state where the field is drawn. Holding the field in
    // input is not enough, as the closed search at the end of the list shows.
    void (*show)(OverlayViewState&, NativeOverlayState&);
    Lines typed;
    Lines backspace;
    Lines enter;
    Lines erased;
  };
  const std::vector<Case> cases = {
      {"note",
       TextInput{TextField::kNote, "dire-1"},
       [](OverlayViewState& s, NativeOverlayState& st) {
         // The note takes characters only when the open details and the field name the same row
         // and that row is being edited; dire[1] is the row keyed dire-1.
         s.details_key = "dire-1";
         st.dire[1].note_editing = true;
       },
       {"details_note_append row_key=dire-1 value=ж"},
       {"details_note_backspace row_key=dire-1"},
       {"details_note_append row_key=dire-1 value=\n"},
       {"details_note_backspace row_key=dire-1"}},
      {"console path",
       TextInput{TextField::kConsolePath},
       [](OverlayViewState&, NativeOverlayState& st) {
         // Taken from the full fixture because the path field needs open settings as well as its
         // own editing flag.
         st.settings = full_native_state().settings;
         st.settings.console_path_editing = true;
       },
       {"settings_console_path_append value=ж"},
       {"settings_console_path_backspace"},
       {},
       {"settings_console_path_backspace"}},
      {"feedback",
       TextInput{TextField::kFeedback},
       [](OverlayViewState&, NativeOverlayState& st) {
         st.footer.popover = NativeFooterPopover::kFeedback;
       },
       {"footer_feedback_append value=ж"},
       {"footer_feedback_backspace"},
       {"footer_feedback_append value=\n"},
       {"footer_feedback_backspace"}},
      {"complaint field",
       TextInput{TextField::kComplaint, "description"},
       [](OverlayViewState& s, NativeOverlayState& st) {
         st.complaint = full_native_state().complaint;
         s.session_view = false;  // the form is drawn over the match view
         // The tracked match has to be the snapshot's own for the match view, and the form over
         // it, to be drawn.
         s.tracked_match_id = st.match_context->match_id;
       },
       {"append field=description value=ж"},
       {"backspace field=description"},
       {},
       {"backspace field=description"}},
      {"search",
       TextInput{TextField::kSearch},
       [](OverlayViewState&, NativeOverlayState& st) {
         st.search.status = NativeRegistrySearchStatus::kEditing;
       },
       {"search_append value=ж"},
       {"search_backspace"},
       {},
       {"search_backspace"}},
      {"hotkey capture",
       TextInput{TextField::kHotkeyCapture},
       [](OverlayViewState&, NativeOverlayState& st) { st = capturing_state(); },
       {},
       {},
       {},
       {"settings_hotkey_key value=Delete"}},
      {"nothing focused",
       std::nullopt,
       [](OverlayViewState&, NativeOverlayState&) {},
       {},
       {},
       {},
       {}},
      // A field the state no longer shows takes nothing: the search was closed by the page.
      {"search closed",
       TextInput{TextField::kSearch},
       [](OverlayViewState&, NativeOverlayState&) {},
       {},
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    // Each case starts from a new view and snapshot, but its inputs then run one after another on
    // the same pair, so a field has to survive Backspace, Enter and Delete to take the next one.
    OverlayViewState state = expanded_view();
    state.text_input = c.input;
    NativeOverlayState snapshot = plain_match_state();
    c.show(state, snapshot);
    const OverlayKey del = OverlayKey::of(KeyCode::Delete);
    // Characters come through overlay_char, with Backspace as 8 and Enter as 13, while Delete
    // comes as a key. That is why the hotkey capture takes Delete but ignores all three
    // characters.
    EXPECT_EQ(sent(overlay_char(state, &snapshot, U'ж')), c.typed) << c.name;
    EXPECT_EQ(sent(overlay_char(state, &snapshot, 8)), c.backspace) << c.name;
    EXPECT_EQ(sent(overlay_char(state, &snapshot, 13)), c.enter) << c.name;
    EXPECT_EQ(sent(overlay_key_down(state, &snapshot, del, {})), c.erased) << c.name;
    // Half a surrogate pair and the character that Escape produces are never text, whichever field
    // has the keyboard.
    EXPECT_TRUE(overlay_char(state, &snapshot, 0xD83D).actions.empty()) << c.name;
    EXPECT_TRUE(overlay_char(state, &snapshot, 0x1B).actions.empty()) << c.name;
    // A field that took something is still held and one that is not shown has been dropped. Hotkey
    // capture counts through erased alone, as it takes keys and no characters. Enter is left out:
    // several fields ignore it and stay held.
    EXPECT_EQ(state.text_input.has_value(), !c.typed.empty() || !c.erased.empty()) << c.name;
  }
}

TEST(OverlayInput, EscapePrecedence) {
  const OverlayKey escape = OverlayKey::of(KeyCode::Escape);

  // An open complaint takes Escape first, even while a note holds the keyboard.
  NativeOverlayState snapshot = plain_match_state();
  snapshot.complaint = full_native_state().complaint;
  snapshot.dire[1].note_editing = true;
  OverlayViewState state = expanded_view();
  state.details_key = "dire-1";
  state.text_input = TextInput{TextField::kNote, "dire-1"};
  EXPECT_EQ(sent(overlay_key_down(state, &snapshot, escape, {})), Lines{"cancel"});
  // Cancelling the complaint does not touch the note, which still has the keyboard. When the field
  // belongs to the complaint itself, as set next, it is released together with the form.
  EXPECT_EQ(state.text_input, (TextInput{TextField::kNote, "dire-1"}));
  state.text_input = TextInput{TextField::kComplaint, "description"};
  EXPECT_EQ(sent(overlay_key_down(state, &snapshot, escape, {})), Lines{"cancel"});
  EXPECT_FALSE(state.text_input) << "the complaint's field ends with it";

  // Then the field that holds the keyboard, then the open panels; each ends its input.
  const struct {
    // Each case opens one thing on a plain match state. Open settings send their close only while
    // the path field is held; with no field held, Escape sends nothing and is left unhandled.
    std::string name;
    std::optional<TextInput> input;
    void (*show)(NativeOverlayState&);
    Lines sends;
  } cases[] = {
      {"note",
       TextInput{TextField::kNote, "dire-1"},
       [](NativeOverlayState& s) { s.dire[1].note_editing = true; },
       {"details_note_cancel row_key=dire-1"}},
      {"search",
       TextInput{TextField::kSearch},
       [](NativeOverlayState& s) { s.search = full_native_state().search; },
       {"search_close"}},
      {"console path",
       TextInput{TextField::kConsolePath},
       [](NativeOverlayState& s) {
         s.settings = full_native_state().settings;
         s.settings.console_path_editing = true;
       },
       {"settings_close"}},
      {"settings open, nothing typed",
       std::nullopt,
       [](NativeOverlayState& s) { s.settings = full_native_state().settings; },
       {}},
      {"own complaints",
       std::nullopt,
       [](NativeOverlayState& s) { s.my_complaints = full_native_state().my_complaints; },
       {"my_complaints_close"}},
      {"feedback",
       TextInput{TextField::kFeedback},
       [](NativeOverlayState& s) { s.footer.popover = NativeFooterPopover::kFeedback; },
       {"footer_close"}},
      {"changelog",
       std::nullopt,
       [](NativeOverlayState& s) { s.footer.popover = NativeFooterPopover::kChangelog; },
       {"footer_close"}},
  };
  for (const auto& c : cases) {
    NativeOverlayState shown = plain_match_state();
    c.show(shown);
    OverlayViewState view = expanded_view();
    // The note is that of dire-1's open details; the other fields are drawn without details.
    if (c.input && c.input->field == TextField::kNote) {
      view.details_key = "dire-1";
    }
    view.text_input = c.input;
    // Sending and handling have to agree: an Escape that sends no action must stay unhandled so
    // that it can go on to the default.
    const InputOutcome out = overlay_key_down(view, &shown, escape, {});
    EXPECT_EQ(sent(out), c.sends) << c.name;
    EXPECT_EQ(out.handled, !c.sends.empty()) << c.name << ": nothing open goes to the default";
    EXPECT_FALSE(view.text_input) << c.name;
  }
  // Without a state the rules that read it are skipped.
  OverlayViewState none;
  EXPECT_FALSE(overlay_key_down(none, nullptr, escape, {}).handled);
}

// An open search is not enough for Enter to submit; the search field must also hold the keyboard.
// The numpad's Enter counts the same. A letter key is not handled here, even with the field held,
// because its text arrives separately as a character.
TEST(OverlayInput, EnterSubmitsOnlyTheSearch) {
  OverlayViewState state = expanded_view();
  NativeOverlayState snapshot = plain_match_state();
  snapshot.search.status = NativeRegistrySearchStatus::kEditing;
  EXPECT_FALSE(overlay_key_down(state, &snapshot, OverlayKey::of(Kind::kEnter), {}).handled);
  state.text_input = TextInput{TextField::kSearch};
  EXPECT_EQ(sent(overlay_key_down(state, &snapshot, OverlayKey::of(Kind::kEnter), {})),
            Lines{"search_submit"});
  EXPECT_EQ(sent(overlay_key_down(state, &snapshot, OverlayKey::of(KeyCode::NumpadEnter), {})),
            Lines{"search_submit"});
  EXPECT_FALSE(overlay_key_down(state, &snapshot, OverlayKey::of(KeyCode::KeyA), {}).handled);
}

TEST(OverlayInput, CollapseSendsTheCloseActionsAndANoteCancel) {
  NativeOverlayState snapshot = plain_match_state();
  snapshot.dire[1].note_editing = true;
  OverlayViewState state = expanded_view();
  state.expanded = true;
  state.details_key = "dire-1";
  state.expanded_card_key = "dire-2";
  state.text_input = TextInput{TextField::kNote, "dire-1"};
  state.session_view = false;

  // The note's cancel goes first, with its row key, followed by the same five close actions in the
  // same order that the controller's emit_close_actions sends.
  const InputOutcome collapsed = overlay_toggled(state, &snapshot, false);
  EXPECT_EQ(sent(collapsed), (Lines{"details_note_cancel row_key=dire-1", "cancel", "search_close",
                                    "settings_close", "my_complaints_close", "footer_close"}));
  EXPECT_TRUE(collapsed.follow_game_window);
  EXPECT_TRUE(collapsed.repaint);
  // Comparing the whole view state, not single fields, shows that details, card and text input all
  // return to their defaults and only session_view survives.
  OverlayViewState expected;
  expected.expanded = false;
  expected.session_view = false;  // kept, as the view
  EXPECT_EQ(state, expected);

  // Collapsing with nothing open still sends all five; every input ends with it.
  for (const TextField field : {TextField::kComplaint, TextField::kSearch, TextField::kFeedback,
                                TextField::kHotkeyCapture, TextField::kConsolePath}) {
    const NativeOverlayState everything = full_native_state();
    // The view is already collapsed from the step above, so this also shows that collapsing again
    // sends the five. None of these fields adds an action of its own, unlike the note.
    state.text_input = TextInput{field};
    EXPECT_EQ(
        sent(overlay_toggled(state, &everything, false)),
        (Lines{"cancel", "search_close", "settings_close", "my_complaints_close", "footer_close"}));
    EXPECT_FALSE(state.text_input);
  }
  const InputOutcome expanded = overlay_toggled(state, &snapshot, true);
  // Opening the overlay sends nothing, even though the snapshot still has a note being edited.
  EXPECT_TRUE(expanded.actions.empty());
  EXPECT_TRUE(state.expanded);
  EXPECT_TRUE(expanded.follow_game_window && expanded.repaint);
}

TEST(OverlayInput, Clicks) {
  struct Case {
    std::string name;
    OverlayHitTarget target;
    Lines actions;
    // Set where the click changes something the overlay draws from its own view state, such as the
    // session tab. Where the page has to answer first, as with submit, no repaint is asked for.
    bool repaint;
    // Whether the click should move the keyboard to the overlay. Clicking a text field does so
    // without sending an action; starting to edit a note does both.
    bool keyboard;
  };
  const std::vector<Case> cases = {
      {"open complaint",
       target(HitKind::kOpenComplaint, "dire-1"),
       {"open row_key=dire-1"},
       false,
       false},
      {"note edit",
       target(HitKind::kNoteEdit, "dire-1"),
       {"details_note_edit row_key=dire-1"},
       false,
       true},
      {"note field", target(HitKind::kNoteField, "dire-1"), {}, false, true},
      {"note save",
       target(HitKind::kNoteSave, "search:x"),
       {"details_note_save row_key=search:x"},
       false,
       false},
      {"category",
       target(HitKind::kComplaintCategoryOption, "toxicity"),
       {"select_category value=toxicity"},
       false,
       false},
      {"complaint field", target(HitKind::kComplaintField, "evidence_url"), {}, true, true},
      {"submit", target(HitKind::kComplaintSubmit), {"submit"}, false, false},
      {"search field", target(HitKind::kSearchField), {}, false, true},
      {"search result",
       target(HitKind::kSearchResult, "dota:7"),
       {"search_result value=dota:7"},
       true,
       false},
      {"feedback field", target(HitKind::kFeedbackField), {}, false, true},
      {"settings copy", target(HitKind::kSettingsCopyId), {"settings_copy_id"}, false, false},
      {"console save",
       target(HitKind::kSettingsConsolePathSave),
       {"settings_console_path_save"},
       false,
       false},
      {"telegram", target(HitKind::kFooterTelegram), {"footer_telegram"}, false, false},
      {"session tab", target(HitKind::kSessionTab), {"footer_close"}, true, false},
      {"panel body", target(HitKind::kSettingsPanel), {}, false, false},
  };
  // Every field shown as taking characters: the open details' note, the complaint form, the
  // search and the feedback; each field's click is made where the overlay draws it (the feedback
  // popover is not drawn over details).
  NativeOverlayState snapshot = plain_match_state();
  snapshot.dire[1].note_editing = true;
  snapshot.complaint = full_native_state().complaint;
  snapshot.search.status = NativeRegistrySearchStatus::kEditing;
  snapshot.footer.popover = NativeFooterPopover::kFeedback;
  for (const Case& c : cases) {
    OverlayViewState state = expanded_view();
    state.details_key = "dire-1";
    // A copy for each case, because some cases close the search in it and the next one needs it
    // open again.
    NativeOverlayState shown = snapshot;
    if (c.target.kind == HitKind::kNoteEdit || c.target.kind == HitKind::kNoteField ||
        c.target.kind == HitKind::kComplaintField) {
      // The open search would take the place of the details and the form, and a field that is not
      // drawn cannot take the keyboard.
      shown.search.status = NativeRegistrySearchStatus::kClosed;
    } else if (c.target.kind == HitKind::kFeedbackField) {
      state.details_key.reset();
    }
    const InputOutcome out = overlay_click(state, &shown, c.target);
    EXPECT_EQ(sent(out), c.actions) << c.name;
    EXPECT_EQ(out.repaint, c.repaint) << c.name;
    EXPECT_EQ(out.take_keyboard, c.keyboard) << c.name;
  }
  OverlayViewState state = expanded_view();
  // The toggle is only reported in the outcome, alongside the actions; overlay_toggled is the call
  // that carries out the change and sends the closes.
  EXPECT_TRUE(overlay_click(state, &snapshot, target(HitKind::kToggleExpanded)).toggle_expanded);
  // A click that hits no target is allowed and does nothing.
  EXPECT_EQ(overlay_click(state, &snapshot, std::nullopt).actions.size(), 0u);
  // A field the state does not show as taking characters does not take the keyboard: the
  // feedback is on its way.
  snapshot.footer.feedback_status = NativeFeedbackStatus::kSubmitting;
  EXPECT_FALSE(overlay_click(state, &snapshot, target(HitKind::kFeedbackField)).take_keyboard);
  EXPECT_FALSE(state.text_input);
}

TEST(OverlayInput, ClicksChangeTheViewState) {
  NativeOverlayState snapshot = plain_match_state();
  OverlayViewState state = expanded_view();
  state.session_view = true;

  // The match tab works only once the match is ready.
  snapshot.lifecycle.state = NativeOverlayLifecycleState::kWaitingIdentity;
  // A refused tab click leaves the session view as it was and asks for no repaint. The missing
  // snapshot below is refused in the same way.
  EXPECT_FALSE(overlay_click(state, &snapshot, target(HitKind::kMatchTab)).repaint);
  EXPECT_TRUE(state.session_view);
  snapshot.lifecycle.state = NativeOverlayLifecycleState::kReady;
  EXPECT_TRUE(overlay_click(state, &snapshot, target(HitKind::kMatchTab)).repaint);
  EXPECT_FALSE(state.session_view);
  EXPECT_FALSE(overlay_click(state, nullptr, target(HitKind::kMatchTab)).repaint);

  // The card toggles on one row and moves to another.
  (void)overlay_click(state, &snapshot, target(HitKind::kToggleCard, "dire-1"));
  EXPECT_EQ(state.expanded_card_key, "dire-1");
  (void)overlay_click(state, &snapshot, target(HitKind::kToggleCard, "dire-1"));
  EXPECT_FALSE(state.expanded_card_key);
  (void)overlay_click(state, &snapshot, target(HitKind::kToggleCard, "dire-1"));
  (void)overlay_click(state, &snapshot, target(HitKind::kToggleCard, "dire-2"));
  EXPECT_EQ(state.expanded_card_key, "dire-2");

  // Details of a row close silently; details of a search result tell the page.
  (void)overlay_click(state, &snapshot, target(HitKind::kOpenDetails, "dire-3"));
  EXPECT_EQ(state.details_key, "dire-3");
  // Opening details also folds the card left open on dire-2, so the two are not shown together.
  EXPECT_FALSE(state.expanded_card_key);
  EXPECT_TRUE(overlay_click(state, &snapshot, target(HitKind::kDetailsBack)).actions.empty());
  EXPECT_FALSE(state.details_key);
  // A result of the fixture's search, whose details draw its note.
  (void)overlay_click(state, &snapshot, target(HitKind::kSearchResult, "dota:100000007"));
  // The clicked value gets the prefix "search:" to become a details key, which tells a search
  // result's details from those of a match row.
  EXPECT_EQ(state.details_key, "search:dota:100000007");
  (void)overlay_click(state, &snapshot, target(HitKind::kNoteEdit, "search:dota:100000007"));
  // Clicking edit sets the third member as well, which the TextInput values written with two
  // members elsewhere in these tests leave at its default. Leaving it out here would make the
  // comparison fail.
  EXPECT_EQ(state.text_input, (TextInput{TextField::kNote, "search:dota:100000007", true}));
  // The prefix is taken off again for the page: "search:dota:100000007" goes back as
  // "dota:100000007".
  EXPECT_EQ(sent(overlay_click(state, &snapshot, target(HitKind::kDetailsBack))),
            Lines{"search_details_back value=dota:100000007"});
  EXPECT_FALSE(state.text_input) << "the note left with its details";
  EXPECT_FALSE(state.details_key);

  // The session tab closes details and card.
  state.details_key = "dire-3";
  state.expanded_card_key = "dire-3";
  (void)overlay_click(state, &snapshot, target(HitKind::kSessionTab));
  EXPECT_TRUE(state.session_view);
  EXPECT_FALSE(state.details_key || state.expanded_card_key);
}

TEST(OverlayInput, PanelDismissClosesTheFirstOpenPanel) {
  NativeOverlayState snapshot = full_native_state();  // search, settings, own list and popover
  OverlayViewState state = expanded_view();
  // Clicks with the snapshot as it stands at that moment. The click does not close anything in it,
  // so the test closes each panel by hand between calls, as the page would after receiving the
  // action.
  const auto dismiss = [&] {
    return sent(overlay_click(state, &snapshot, target(HitKind::kPanelDismiss)));
  };
  EXPECT_EQ(dismiss(), Lines{"search_close"});
  snapshot.search.status = NativeRegistrySearchStatus::kClosed;
  EXPECT_EQ(dismiss(), Lines{"settings_close"});
  snapshot.settings.status = NativeSettingsStatus::kClosed;
  EXPECT_EQ(dismiss(), Lines{"my_complaints_close"});
  snapshot.my_complaints.status = NativeMyComplaintsStatus::kClosed;
  EXPECT_EQ(dismiss(), Lines{"footer_close"});
  snapshot.footer.popover = NativeFooterPopover::kClosed;
  // The fixture's complaint is still open at this point, so this also shows that a dismissing
  // click leaves the complaint form alone; Escape is what cancels it.
  EXPECT_EQ(dismiss(), Lines{});
  EXPECT_TRUE(overlay_click(state, nullptr, target(HitKind::kPanelDismiss)).actions.empty());
}

// Three things are needed together: a field held in the view, a stored state that shows it open,
// and nothing drawn over it. Each check adds or takes away one of them.
TEST(OverlayInput, TextInputTest) {
  NativeOverlayState snapshot = plain_match_state();
  OverlayViewState state = expanded_view();
  EXPECT_FALSE(text_input_active(state, &snapshot));
  state.text_input = TextInput{TextField::kSearch};
  EXPECT_FALSE(text_input_active(state, &snapshot)) << "search closed";
  snapshot.search.status = NativeRegistrySearchStatus::kEditing;
  EXPECT_TRUE(text_input_active(state, &snapshot));
  EXPECT_FALSE(text_input_active(state, nullptr)) << "no state stored";
  state.details_key = "search:dota:100000007";
  EXPECT_FALSE(text_input_active(state, &snapshot)) << "a result's details over the search";
}

// Every action the input can send, each checked against the page's reading of the event.
TEST(OverlayInput, EveryEmittedActionIsValidForThePage) {
  const ActionContract contract;
  // Collects the names that were really sent. A name goes in even when its payload breaks the
  // contract, so the two checks fail independently.
  std::set<std::string> seen;
  const auto check = [&](const InputOutcome& outcome) {
    for (const NativeOverlayAction& action : outcome.actions) {
      const nlohmann::ordered_json payload = overlay_action_json(action);
      EXPECT_EQ(contract.violation(nlohmann::json(payload)), "");
      seen.insert(payload["action"].get<std::string>());
    }
  };
  NativeOverlayState snapshot = full_native_state();
  OverlayViewState state = expanded_view();
  // Walks the hit kinds by number and relies on kPanelDismiss being the last one; a kind added
  // after it would not be clicked here.
  for (int kind = 0; kind <= static_cast<int>(HitKind::kPanelDismiss); ++kind) {
    OverlayViewState clicked = expanded_view();
    // Details of a search result are open so that the back click has something to tell the page.
    // Each kind gets its own view, since a click may close these details or change the input.
    clicked.details_key = "search:dota:7";
    check(overlay_click(clicked, &snapshot, target(static_cast<HitKind>(kind), "k")));
  }
  // Each field drawn taking characters, alone on its screen: the note that of dire-1's open
  // details, the complaint form over the match view.
  const auto drawn = [](const TextInput& input, OverlayViewState& held) {
    // Resets the view completely, so nothing from the previous field remains. The returned
    // snapshot is built from the plain match state and opens only what this field needs.
    held = expanded_view();
    held.text_input = input;
    NativeOverlayState shown = plain_match_state();
    switch (input.field) {
      case TextField::kNote:
        shown.dire[1].note_editing = true;
        held.details_key = "dire-1";
        break;
      case TextField::kComplaint:
        shown.complaint = full_native_state().complaint;
        held.session_view = false;
        held.tracked_match_id = shown.match_context->match_id;
        break;
      case TextField::kSearch:
        shown.search.status = NativeRegistrySearchStatus::kEditing;
        break;
      case TextField::kFeedback:
        shown.footer.popover = NativeFooterPopover::kFeedback;
        break;
      case TextField::kHotkeyCapture:
      case TextField::kConsolePath:
        shown.settings = full_native_state().settings;
        // Both flags are set from the requested field, so exactly one of them is on: the fixture's
        // own values must not let the other field take the keys.
        shown.settings.hotkey_capture = input.field == TextField::kHotkeyCapture;
        shown.settings.console_path_editing = input.field == TextField::kConsolePath;
        break;
    }
    return shown;
  };
  const TextInput note{TextField::kNote, "dire-1"};
  NativeOverlayState shown = drawn(note, state);
  // Collapsing with a note in progress yields its cancel and the five closes in one call.
  check(overlay_toggled(state, &shown, false));
  // A letter, Backspace and Enter. Enter adds a line break in the note and the feedback and sends
  // nothing from the other three fields, which check accepts as an empty list.
  for (const char16_t unit : {u'a', char16_t{8}, char16_t{13}}) {
    for (const TextInput& input :
         {note, TextInput{TextField::kFeedback}, TextInput{TextField::kComplaint, "description"},
          TextInput{TextField::kSearch}, TextInput{TextField::kConsolePath}}) {
      // Built again for each character, so an earlier one cannot have left the field changed or
      // released.
      shown = drawn(input, state);
      check(overlay_char(state, &shown, unit));
    }
  }
  shown = drawn(TextInput{TextField::kHotkeyCapture}, state);
  check(overlay_key_down(state, &shown, OverlayKey::of(KeyCode::KeyD), {Modifier::ctrl}));
  for (const TextInput& input : {note, TextInput{TextField::kSearch}}) {
    shown = drawn(input, state);
    check(overlay_key_down(state, &shown, OverlayKey::of(KeyCode::Delete), {}));
  }

  // Equality works in both directions: a listed action that no input here produces fails the test,
  // and so does one that is sent but not listed. A new action therefore needs both a place in the
  // page's list and an input above that sends it.
  EXPECT_EQ(seen, contract.names()) << "every listed action is reachable";
}

}  // namespace
}  // namespace orlu::native_overlay
