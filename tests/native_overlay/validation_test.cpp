/*
 * Feeds overlay states with chosen faults to the reader and the validators and compares the exact
 * error text. In the table tests a case names a base fixture and a list of patch operations; run
 * applies them, and judge reads the patched JSON, validates it and returns the first error or an
 * empty string. Because a single error comes back, cases with two or more faults pin the order of
 * the checks. Other tests call the text, rank and hero list validators directly, with values built
 * in C++. The fixtures must be valid on their own, since a case is meant to fail by its patch
 * alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_support.h"
#include "native_overlay/state/reading.h"
#include "native_overlay/state/validation.h"

namespace orlu::native_overlay {
namespace {

using nlohmann::json;
using namespace testing;

// kFull starts from a state with match context, ten player rows and an open complaint; kIdle from
// one with no match context and no rows.
enum class Base { kFull, kIdle };

// One case of a table: the base, what to change in it and the full error text expected.
struct StateCase {
  const char* name;
  Base base;
  // Applied in order, so a later operation can build on an earlier one or override it. Paths are
  // JSON Pointers, in which a final "-" stands for the place after the last array element.
  std::vector<json> ops;
  std::string expected;  // "" when the state is valid
};

// Reads and validates; gives the first failure's text or "".
std::string judge(const json& snapshot) {
  Result<NativeOverlayState> state = deserialize_native_overlay_state(snapshot);
  // The prefix keeps a failure to read apart from a broken rule: 51 empty complaint items report a
  // missing field, although the list is too long as well.
  if (!state)
    return "reading: " + state.error();
  // Reached with a state that has been read successfully, so an error from here is the first
  // broken rule.
  Status valid = validate_native_overlay_state(*state);
  return valid ? "" : valid.error();
}

json copies(const json& element, std::size_t count) {
  // Starting from an array makes a count of 0 give [] rather than null.
  json list = json::array();
  for (std::size_t i = 0; i < count; ++i)
    list.push_back(element);
  return list;
}

void run(const std::vector<StateCase>& cases) {
  // Built once and kept const: a case gets its own patched document, so its changes can't leak
  // into the next one.
  const json full = full_state();
  const json idle = idle_state();
  for (const StateCase& c : cases) {
    const json snapshot = patched(c.base == Base::kFull ? full : idle, c.ops);
    // A failed expectation does not stop the loop, so the remaining cases still run, and the name
    // tells which one failed.
    EXPECT_EQ(judge(snapshot), c.expected) << c.name;
  }
}

// One row made unverified with consistent counts, so identity rules can be reached.
std::vector<json> waiting_with(std::vector<json> more) {
  // The five changes belong together: the row loses its verified flag and its id, both identity
  // counts drop from 10 to 9, and the lifecycle leaves ready. Leaving one out would by itself
  // break a rule about identities, counts or lifecycle, and that error would hide the one a case
  // is after.
  std::vector<json> ops = {
      replace("/radiant/1/identity_verified", false), remove("/radiant/1/dota_id"),
      replace("/match_context/identity_ready", 9), replace("/lifecycle/identity_ready", 9),
      replace("/lifecycle/state", "waiting_identity")};
  // Extra operations go last so they can undo part of the setup: putting the lifecycle state back
  // to ready gives the case of nine identities under ready, and adding an id back gives an
  // unverified row with an id.
  ops.insert(ops.end(), more.begin(), more.end());
  return ops;
}

// Both bases must pass unpatched; otherwise an error in the tables below could come from the
// fixture instead of the patch.
TEST(NativeOverlayValidation, FixturesAreValid) {
  EXPECT_EQ(judge(full_state()), "");
  EXPECT_EQ(judge(idle_state()), "");
}

// Covers the rules that span the whole state, and their order. The schema check comes first,
// beating a zero revision, a scale of 5 and 11 detected players in the same state. Team size comes
// before row identity: a sixth row made by copying row 0 repeats its key, yet the size is what is
// reported. The range of the lifecycle counts comes before the match context, since 11 detected
// players on the idle state report the counts while 1 reports the missing context.
TEST(NativeOverlayValidation, WholeStateFrame) {
  // A good row from the full state, planted in the idle one. It passes where it comes from, so the
  // error is due to the absent match context and not to the row.
  const json row = full_state()["radiant"][0];
  // Still open in the fixture, which is what a state without a match can't have.
  const json open_complaint = full_state()["complaint"];
  // Scale bounds are inclusive at 0.75 and 2.0. The value 1e39 is legal JSON but above the largest
  // float, about 3.4e38, and must come out as a range error, not a reading error. Without a match
  // context, a single row, another lifecycle stage, a count of 1 or an open complaint is enough to
  // be refused. With one, rows, context and lifecycle must agree: context 9 against ten identified
  // rows gives one message, lifecycle 9 against context 10 another. Ten identities require ready,
  // and ready requires ten.
  run({
      {"schema 17 wins over every other fault",
       Base::kFull,
       {replace("/schema_version", 17), replace("/revision", 0), replace("/ui/scale", 5),
        replace("/lifecycle/detected_players", 11)},
       "unsupported native overlay schema version"},
      {"revision 0",
       Base::kFull,
       {replace("/revision", 0)},
       "native overlay revision must be positive"},
      {"revision 1", Base::kIdle, {replace("/revision", 1)}, ""},
      {"scale 0.75", Base::kFull, {replace("/ui/scale", 0.75)}, ""},
      {"scale 2.0", Base::kFull, {replace("/ui/scale", 2.0)}, ""},
      {"scale 0.7499",
       Base::kFull,
       {replace("/ui/scale", 0.7499)},
       "native overlay scale is out of bounds"},
      {"scale 2.0001",
       Base::kFull,
       {replace("/ui/scale", 2.0001)},
       "native overlay scale is out of bounds"},
      {"scale beyond float range",
       Base::kFull,
       {replace("/ui/scale", 1e39)},
       "native overlay scale is out of bounds"},
      {"six radiant rows",
       Base::kFull,
       {copy("/radiant/0", "/radiant/-")},
       "native overlay team exceeds five players"},
      {"six dire rows",
       Base::kFull,
       {copy("/dire/0", "/dire/-")},
       "native overlay team exceeds five players"},
      {"detected players 11",
       Base::kIdle,
       {replace("/lifecycle/detected_players", 11)},
       "native overlay lifecycle counts are invalid"},
      {"identity ready 11",
       Base::kFull,
       {replace("/lifecycle/identity_ready", 11)},
       "native overlay lifecycle counts are invalid"},
      {"idle with a radiant row",
       Base::kIdle,
       {add("/radiant/-", row)},
       "native overlay players require match context"},
      {"idle with a dire row",
       Base::kIdle,
       {add("/dire/-", row)},
       "native overlay players require match context"},
      {"idle with another stage",
       Base::kIdle,
       {replace("/lifecycle/state", "match_detected")},
       "native overlay players require match context"},
      {"idle with detected players",
       Base::kIdle,
       {replace("/lifecycle/detected_players", 1)},
       "native overlay players require match context"},
      {"idle with identities",
       Base::kIdle,
       {replace("/lifecycle/identity_ready", 1)},
       "native overlay players require match context"},
      {"idle with an open complaint",
       Base::kIdle,
       {replace("/complaint", open_complaint)},
       "native overlay players require match context"},
      {"full state without match context",
       Base::kFull,
       {remove("/match_context")},
       "native overlay players require match context"},
      {"match id 0",
       Base::kFull,
       {replace("/match_context/match_id", 0)},
       "native overlay context contains invalid id"},
      {"viewer id 0",
       Base::kFull,
       {replace("/match_context/viewer_dota_id", 0)},
       "native overlay context contains invalid id"},
      {"viewer id absent", Base::kFull, {remove("/match_context/viewer_dota_id")}, ""},
      {"context claims fewer identities than rows",
       Base::kFull,
       {replace("/match_context/identity_ready", 9)},
       "native overlay identity count does not match rows"},
      {"lifecycle disagrees with context",
       Base::kFull,
       {replace("/lifecycle/identity_ready", 9)},
       "native overlay lifecycle identity count does not match context"},
      {"no_match with a context",
       Base::kFull,
       {replace("/lifecycle/state", "no_match")},
       "native overlay lifecycle does not match active context"},
      {"fewer detected than identified",
       Base::kFull,
       {replace("/lifecycle/detected_players", 9)},
       "native overlay lifecycle does not match active context"},
      {"ready with nine identities", Base::kFull,
       waiting_with({replace("/lifecycle/state", "ready")}),
       "native overlay ready lifecycle requires ten identities"},
      {"waiting with nine identities", Base::kFull, waiting_with({}), ""},
      {"ten identities while waiting",
       Base::kFull,
       {replace("/lifecycle/state", "waiting_identity")},
       "native overlay complete roster requires ready lifecycle"},
      {"complaint target outside the rows",
       Base::kFull,
       {replace("/complaint/target/row_key", "ghost")},
       "native complaint target does not belong to current match"},
      {"complaint about another match",
       Base::kFull,
       {replace("/complaint/match_id", 1)},
       "native complaint target does not belong to current match"},
      {"closed complaint is not compared with the match",
       Base::kFull,
       {replace("/complaint/status", "closed"), remove("/complaint/target"),
        remove("/complaint/match_id")},
       ""},
  });
}

// Covers the rules for a single row and those that compare rows. Rows are taken in turn, radiant
// before dire: a bad pool message in radiant row 4 is reported ahead of an empty row key in dire
// row 0. Within a row the first failing check decides, so an empty nickname is reported before an
// empty rank. Empty text is accepted for fields such as note, personal tag and pool message, but
// not for an avatar URL: that one may be absent, yet not present and empty.
TEST(NativeOverlayValidation, PlayerRows) {
  // Radiant row 1 serves as the ordinary verified player. Other rows are addressed by path where a
  // case needs what they hold: radiant 0 is the viewer, radiant 2 has a friend badge, dire 3 has a
  // partial form and dire 4 an empty one.
  const std::string r = "/radiant/1";
  // Known good entries to repeat, so that a list fails by its length and not by its content: 20
  // recent heroes pass and 21 fail, 5 pool heroes pass and 6 fail.
  const json hero = full_state()["radiant"][1]["recent_heroes"][0];
  const json pool_hero = full_state()["radiant"][1]["hero_pool"][0];
  // Paired below with 30 games, 15 wins and 15 losses, so the totals agree and there are enough
  // games for the results; the length of the list is what is left to refuse.
  json twenty_one_results = copies("W", 21);
  // Text limits count bytes, so 64 Cyrillic letters of two bytes fill a nickname's 128. Notes have
  // a second limit of 500 characters: 501 Cyrillic letters take 1002 bytes, within the 2000
  // allowed, and fail with the other message. An encounter win rate must match its counts closely:
  // 1 of 3 passes as 100/3 but not as 33.33, about 0.003 off, and a side without games must have
  // no rate. Slots 0 to 4 may come in any order but not twice in a team, while row keys and player
  // ids may not repeat across teams either.
  run({
      {"row key empty",
       Base::kFull,
       {replace(r + "/row_key", "")},
       "native overlay row key is invalid"},
      {"row key 65 bytes",
       Base::kFull,
       {replace(r + "/row_key", bytes(65))},
       "native overlay row key is invalid"},
      {"nickname 129 bytes",
       Base::kFull,
       {replace(r + "/nickname", bytes(129))},
       "native overlay nickname is invalid"},
      {"nickname 64 Cyrillic letters", Base::kFull, {replace(r + "/nickname", cyrillic(64))}, ""},
      {"avatar url present but empty",
       Base::kFull,
       {replace(r + "/profile_avatar_url", "")},
       "native overlay profile avatar url is invalid"},
      {"avatar url 2049 bytes",
       Base::kFull,
       {replace(r + "/profile_avatar_url", bytes(2049))},
       "native overlay profile avatar url is invalid"},
      {"status empty",
       Base::kFull,
       {replace(r + "/orlu_status", "")},
       "native overlay status is invalid"},
      {"note with a line feed",
       Base::kFull,
       {replace(r + "/note", "a\nb")},
       "native overlay note is invalid"},
      {"note 2001 bytes",
       Base::kFull,
       {replace(r + "/note", bytes(2001))},
       "native overlay note is invalid"},
      {"note draft with a tab",
       Base::kFull,
       {replace(r + "/note_draft", "a\tb")},
       "native overlay note draft is invalid"},
      {"note message 121 bytes",
       Base::kFull,
       {replace(r + "/note_message", bytes(121))},
       "native overlay note message is invalid"},
      {"note 501 characters",
       Base::kFull,
       {replace(r + "/note", cyrillic(501))},
       "native player note is too large"},
      {"note draft 501 characters",
       Base::kFull,
       {replace(r + "/note_draft", bytes(501))},
       "native player note is too large"},
      {"note 500 four-byte characters",
       Base::kFull,
       {replace(r + "/note",
                [] {
                  // 500 emoji of four bytes each make 2000 bytes, exactly at both note limits.
                  // Counting bytes or UTF-16 units as characters would give 2000 or 1000 and
                  // refuse the text.
                  std::string text;
                  for (int i = 0; i < 500; ++i)
                    text += "\U0001F600";
                  return text;
                }())},
       ""},
      {"empty optional texts",
       Base::kFull,
       {replace(r + "/note", ""), replace(r + "/note_message", ""),
        replace(r + "/encounter/personal_tag", ""), replace(r + "/form/classification_label", ""),
        replace(r + "/pool_message", "")},
       ""},
      {"encounter summary empty",
       Base::kFull,
       {replace(r + "/encounter/summary", "")},
       "native overlay encounter is invalid"},
      {"with summary 33 bytes",
       Base::kFull,
       {replace(r + "/encounter/with_summary", bytes(33))},
       "native overlay with summary is invalid"},
      {"against summary empty",
       Base::kFull,
       {replace(r + "/encounter/against_summary", "")},
       "native overlay against summary is invalid"},
      {"personal tag 33 bytes",
       Base::kFull,
       {replace(r + "/encounter/personal_tag", bytes(33))},
       "native overlay personal tag is invalid"},
      {"viewer with empty peers",
       Base::kFull,
       {replace("/radiant/0/encounter/peers", json::object())},
       "invalid encounter peers"},
      {"viewer without peers", Base::kFull, {remove("/radiant/0/encounter/peers")}, ""},
      {"side win rate off by 0.1",
       Base::kFull,
       {replace(r + "/encounter/peers/together/win_rate", 25.1)},
       "invalid encounter peers"},
      {"side without win rate",
       Base::kFull,
       {remove(r + "/encounter/peers/together/win_rate")},
       "invalid encounter peers"},
      {"side with more wins than games",
       Base::kFull,
       {replace(r + "/encounter/peers/together/wins", 5)},
       "invalid encounter peers"},
      {"side without games has a win rate",
       Base::kFull,
       {replace(r + "/encounter/peers/against/win_rate", 0)},
       "invalid encounter peers"},
      {"side one in three",
       Base::kFull,
       {replace(r + "/encounter/peers/together",
                {{"games", 3}, {"wins", 1}, {"win_rate", 100.0 / 3.0}})},
       ""},
      {"side one in three, rounded",
       Base::kFull,
       {replace(r + "/encounter/peers/together", {{"games", 3}, {"wins", 1}, {"win_rate", 33.33}})},
       "invalid encounter peers"},
      {"form summary empty",
       Base::kFull,
       {replace(r + "/form/summary", "")},
       "native overlay form is invalid"},
      {"form classification 65 bytes",
       Base::kFull,
       {replace(r + "/form/classification_label", bytes(65))},
       "native overlay form classification is invalid"},
      {"more results than games",
       Base::kFull,
       {replace(r + "/form/games", 1), replace(r + "/form/wins", 1), replace(r + "/form/losses", 0),
        replace(r + "/form/recent_results", {"W", "L"})},
       "native overlay recent form is invalid"},
      {"lower-case result",
       Base::kFull,
       {replace(r + "/form/recent_results/0", "w")},
       "native overlay recent form is invalid"},
      {"two-letter result",
       Base::kFull,
       {replace(r + "/form/recent_results/0", "WL")},
       "native overlay recent form is invalid"},
      {"21 results",
       Base::kFull,
       {replace(r + "/form/games", 30), replace(r + "/form/wins", 15),
        replace(r + "/form/losses", 15), replace(r + "/form/recent_results", twenty_one_results)},
       "native overlay recent form is invalid"},
      {"wins and losses do not add up",
       Base::kFull,
       {replace(r + "/form/losses", 5)},
       "native overlay recent form is invalid"},
      {"form winrate 100.5",
       Base::kFull,
       {replace(r + "/form/winrate", 100.5)},
       "native overlay recent form is invalid"},
      {"empty form with a class label",
       Base::kFull,
       {replace("/dire/4/form/classification_label", "Плохо")},
       "native overlay empty form cannot be classified"},
      {"empty form with a class key",
       Base::kFull,
       {replace("/dire/4/form/classification_key", "poor")},
       "native overlay empty form cannot be classified"},
      {"partial form of a public player",
       Base::kFull,
       {replace(r + "/form/partial", true)},
       "native overlay partial form semantics are invalid"},
      {"partial form still loading",
       Base::kFull,
       {replace("/dire/3/form/state", "loading")},
       "native overlay partial form semantics are invalid"},
      {"20 recent heroes", Base::kFull, {replace(r + "/recent_heroes", copies(hero, 20))}, ""},
      {"21 recent heroes",
       Base::kFull,
       {replace(r + "/recent_heroes", copies(hero, 21))},
       "native overlay recent heroes are too large"},
      {"recent hero losses wrong",
       Base::kFull,
       {replace(r + "/recent_heroes/0/losses", 5)},
       "native overlay recent hero metrics are invalid"},
      {"recent hero name empty",
       Base::kFull,
       {replace(r + "/recent_heroes/0/display_name", "")},
       "native overlay recent hero name is invalid"},
      {"rank empty", Base::kFull, {replace(r + "/rank", "")}, "native overlay rank is invalid"},
      {"friend is the player",
       Base::kFull,
       {replace("/radiant/2/friend_badge/relation_player_id", 100000003)},
       "native friend identity is invalid"},
      {"friend id 0",
       Base::kFull,
       {replace("/radiant/2/friend_badge/relation_player_id", 0)},
       "native friend identity is invalid"},
      {"friend nickname empty",
       Base::kFull,
       {replace("/radiant/2/friend_badge/relation_nickname", "")},
       "native overlay friend nickname is invalid"},
      {"friend extra count 8",
       Base::kFull,
       {replace("/radiant/2/friend_badge/extra_count", 8)},
       ""},
      {"friend extra count 9",
       Base::kFull,
       {replace("/radiant/2/friend_badge/extra_count", 9)},
       "native friend count is invalid"},
      {"rank badge tier 0",
       Base::kFull,
       {replace(r + "/rank_badge/medal_tier", 0)},
       "native rank presentation is invalid"},
      {"5 pool heroes", Base::kFull, {replace(r + "/hero_pool", copies(pool_hero, 5))}, ""},
      {"6 pool heroes",
       Base::kFull,
       {replace(r + "/hero_pool", copies(pool_hero, 6))},
       "native overlay hero pool is too large"},
      {"pool hero asset key with a hyphen",
       Base::kFull,
       {replace(r + "/hero_pool/0/asset_key", "anti-mage")},
       "native overlay pool hero asset key is invalid"},
      {"pool hero winrate beyond float range",
       Base::kFull,
       {replace(r + "/hero_pool/0/winrate", 1e39)},
       "native overlay pool hero metrics are invalid"},
      {"pool message 65 bytes",
       Base::kFull,
       {replace(r + "/pool_message", bytes(65))},
       "native overlay pool message is invalid"},
      {"row key used in both teams",
       Base::kFull,
       {replace("/dire/0/row_key", "radiant-0")},
       "native overlay row identity or team slot is invalid"},
      {"row key twice in one team",
       Base::kFull,
       {replace("/radiant/4/row_key", "radiant-1")},
       "native overlay row identity or team slot is invalid"},
      {"slot 5",
       Base::kFull,
       {replace(r + "/team_slot", 5)},
       "native overlay row identity or team slot is invalid"},
      {"slot twice in one team",
       Base::kFull,
       {replace(r + "/team_slot", 4)},
       "native overlay row identity or team slot is invalid"},
      {"slots in any order",
       Base::kFull,
       {replace("/radiant/0/team_slot", 3), replace("/radiant/3/team_slot", 0)},
       ""},
      {"verified without id",
       Base::kFull,
       {remove(r + "/dota_id")},
       "native overlay verified identity is invalid"},
      {"verified with id 0",
       Base::kFull,
       {replace(r + "/dota_id", 0)},
       "native overlay verified identity is invalid"},
      {"unverified with an id", Base::kFull, waiting_with({add(r + "/dota_id", 5)}),
       "native overlay verified identity is invalid"},
      {"same id in both teams",
       Base::kFull,
       {replace("/dire/0/dota_id", 100000001)},
       "native overlay verified identity is invalid"},
      {"hero id 0",
       Base::kFull,
       {replace(r + "/hero/hero_id", 0)},
       "native overlay hero id must be positive"},
      {"hero name empty",
       Base::kFull,
       {replace(r + "/hero/display_name", "")},
       "native overlay hero name is invalid"},
      {"hero asset key empty",
       Base::kFull,
       {replace(r + "/hero/asset_key", "")},
       "native overlay hero asset key is invalid"},
      {"hero asset key upper case",
       Base::kFull,
       {replace(r + "/hero/asset_key", "Juggernaut")},
       "native overlay hero asset key is invalid"},
      {"hero asset key with a blank",
       Base::kFull,
       {replace(r + "/hero/asset_key", "jugger naut")},
       "native overlay hero asset key is invalid"},
      {"a radiant fault wins over an earlier step in dire",
       Base::kFull,
       {replace("/radiant/4/pool_message", bytes(65)), replace("/dire/0/row_key", "")},
       "native overlay pool message is invalid"},
      {"first failing step of a row decides",
       Base::kFull,
       {replace(r + "/rank", ""), replace(r + "/nickname", "")},
       "native overlay nickname is invalid"},
  });
}

// Covers the complaint form both open and closed. An open form needs a target, a match id and a
// selected category found among its options. A closed one must have dropped the target and the
// match id, but its option labels are still checked. The selection is left free when closed:
// "anything" passes with an empty option list.
TEST(NativeOverlayValidation, ComplaintForm) {
  const std::string c = "/complaint";
  // Added twice, together with a third option whose value and label are both bad. That makes nine,
  // and the size error shows that the list length is checked before the entries.
  const json option = {{"value", "other"}, {"label", "Другое"}};
  // The description has a byte limit and no tighter character limit: 2000 one-byte characters pass
  // here, where a player note stops at 500. Category values are compared exactly, so "Toxicity"
  // with a capital is refused. An editing form lacking both target and match id reports the
  // missing target, while a submitting form lacking just the match id reports the selection. The
  // case that removes option 4 then selects cheating, which is no longer on offer. A target may
  // lack its verified id, but an id that is present must not be 0.
  run({
      {"description 2000 bytes", Base::kFull, {replace(c + "/description", bytes(2000))}, ""},
      {"description 2001 bytes",
       Base::kFull,
       {replace(c + "/description", bytes(2001))},
       "native overlay complaint description is invalid"},
      {"description with a line feed",
       Base::kFull,
       {replace(c + "/description", "a\nb")},
       "native overlay complaint description is invalid"},
      {"evidence 2049 bytes",
       Base::kFull,
       {replace(c + "/evidence_url", bytes(2049))},
       "native overlay complaint evidence is invalid"},
      {"message 257 bytes",
       Base::kFull,
       {replace(c + "/message", bytes(257))},
       "native overlay complaint message is invalid"},
      {"nine options",
       Base::kFull,
       {add(c + "/options/-", option), add(c + "/options/-", option),
        add(c + "/options/-", {{"value", "Bogus"}, {"label", ""}})},
       "native complaint options are too large"},
      {"option value in other case",
       Base::kFull,
       {replace(c + "/options/2/value", "Toxicity")},
       "native complaint category is invalid"},
      {"option label empty",
       Base::kFull,
       {replace(c + "/options/0/label", "")},
       "native overlay complaint category label is invalid"},
      {"closed form, bad option label",
       Base::kFull,
       {replace(c + "/status", "closed"), remove(c + "/target"), remove(c + "/match_id"),
        replace(c + "/options/0/label", bytes(65))},
       "native overlay complaint category label is invalid"},
      {"closed form, free selected category",
       Base::kFull,
       {replace(c + "/status", "closed"), remove(c + "/target"), remove(c + "/match_id"),
        replace(c + "/options", json::array()), replace(c + "/selected_category", "anything")},
       ""},
      {"closed form with a target",
       Base::kFull,
       {replace(c + "/status", "closed"), remove(c + "/match_id")},
       "closed native complaint retains target"},
      {"closed form with a match id",
       Base::kFull,
       {replace(c + "/status", "closed"), remove(c + "/target")},
       "closed native complaint retains target"},
      {"editing without target or match",
       Base::kFull,
       {remove(c + "/target"), remove(c + "/match_id")},
       "native complaint target is missing"},
      {"submitting without match",
       Base::kFull,
       {replace(c + "/status", "submitting"), remove(c + "/match_id")},
       "native complaint selection is invalid"},
      {"empty selection",
       Base::kFull,
       {replace(c + "/selected_category", "")},
       "native complaint selection is invalid"},
      {"selection not among options",
       Base::kFull,
       {remove(c + "/options/4"), replace(c + "/selected_category", "cheating")},
       "native complaint selection is invalid"},
      {"target row key empty",
       Base::kFull,
       {replace(c + "/target/row_key", "")},
       "native overlay complaint row key is invalid"},
      {"target nickname 129 bytes",
       Base::kFull,
       {replace(c + "/target/nickname", bytes(129))},
       "native overlay complaint nickname is invalid"},
      {"confirmed player id 0",
       Base::kFull,
       {replace(c + "/target/confirmed_player_id", 0)},
       "native complaint identity is invalid"},
      {"verified id 0",
       Base::kFull,
       {replace(c + "/target/verified_dota_id", 0)},
       "native complaint identity is invalid"},
      {"target ids absent", Base::kFull, {remove(c + "/target/verified_dota_id")}, ""},
  });
}

// Search results carry much of a player row's data but follow their own limits and messages: a
// result nickname is refused at 161 bytes where a row's is refused at 129. The form rules differ
// too: five results with zero games pass here, while in a row the results may not outnumber the
// games.
TEST(NativeOverlayValidation, RegistrySearch) {
  const std::string s = "/search";
  const std::string r0 = s + "/results/0";
  // A recent hero entry also reads as a pool hero here, so one sample fills both of the oversized
  // lists.
  const json hero = full_state()["search"]["results"][0]["recent_heroes"][0];
  // The fixture already holds two results; six appended copies make eight, the largest list
  // accepted. The copies share one key, so passing also shows that result keys may repeat, unlike
  // row keys.
  std::vector<json> eight = {};
  for (int i = 0; i < 6; ++i)
    eight.push_back(copy(r0, s + "/results/-"));
  // One copy more gives nine, which is refused for its size although the entries themselves are
  // good.
  std::vector<json> nine = eight;
  nine.push_back(copy(r0, s + "/results/-"));
  // The query limit of 80 is in bytes: 40 Cyrillic letters fill it and 41 take 82. The identity
  // label is compared exactly, so a change of case or a trailing blank is refused. In the wrapping
  // case, 4294967295 wins plus 1 loss is 2^32, which becomes 0 in 32-bit arithmetic and equals the
  // 0 games given; a check that adds in 32 bits would accept it. Results are checked in order, so
  // a long note message in result 0 is reported before an empty rank in result 1.
  run({
      {"query 80 bytes", Base::kFull, {replace(s + "/query", bytes(80))}, ""},
      {"query 81 bytes",
       Base::kFull,
       {replace(s + "/query", bytes(81))},
       "native overlay search query is invalid"},
      {"query 40 Cyrillic letters", Base::kFull, {replace(s + "/query", cyrillic(40))}, ""},
      {"query 41 Cyrillic letters",
       Base::kFull,
       {replace(s + "/query", cyrillic(41))},
       "native overlay search query is invalid"},
      {"message 257 bytes",
       Base::kFull,
       {replace(s + "/message", bytes(257))},
       "native overlay search message is invalid"},
      {"eight results", Base::kFull, eight, ""},
      {"nine results", Base::kFull, nine, "native search results are too large"},
      {"result key empty",
       Base::kFull,
       {replace(r0 + "/key", "")},
       "native overlay search result key is invalid"},
      {"result nickname 161 bytes",
       Base::kFull,
       {replace(r0 + "/nickname", bytes(161))},
       "native overlay search result nickname is invalid"},
      {"result status empty",
       Base::kFull,
       {replace(r0 + "/status", "")},
       "native overlay search result status is invalid"},
      {"identity label in other case",
       Base::kFull,
       {replace(r0 + "/identity_label", "id подтверждён")},
       "native search identity label is invalid"},
      {"identity label with a trailing blank",
       Base::kFull,
       {replace(r0 + "/identity_label", "Возможное совпадение ")},
       "native search identity label is invalid"},
      {"identity label empty",
       Base::kFull,
       {replace(r0 + "/identity_label", "")},
       "native search identity label is invalid"},
      {"form summary empty",
       Base::kFull,
       {replace(r0 + "/form/summary", "")},
       "native overlay search form summary is invalid"},
      {"form classification 65 bytes",
       Base::kFull,
       {replace(r0 + "/form/classification_label", bytes(65))},
       "native overlay search form classification is invalid"},
      {"rank empty",
       Base::kFull,
       {replace(r0 + "/rank", "")},
       "native overlay search rank is invalid"},
      {"note 2001 bytes",
       Base::kFull,
       {replace(r0 + "/note", bytes(2001))},
       "native overlay search player note is invalid"},
      {"note draft with a tab",
       Base::kFull,
       {replace(r0 + "/note_draft", "\t")},
       "native overlay search player note draft is invalid"},
      {"note message 121 bytes",
       Base::kFull,
       {replace(r0 + "/note_message", bytes(121))},
       "native overlay search player note message is invalid"},
      {"note 501 Cyrillic letters",
       Base::kFull,
       {replace(r0 + "/note", cyrillic(501))},
       "search player note is too large"},
      {"rank badge tier 9",
       Base::kFull,
       {replace(r0 + "/rank_badge/medal_tier", 9)},
       "native rank presentation is invalid"},
      {"form counts wrap at 32 bits",
       Base::kFull,
       {replace(r0 + "/form/games", 0), replace(r0 + "/form/wins", 4294967295u),
        replace(r0 + "/form/losses", 1)},
       "native search form is invalid"},
      {"form result empty",
       Base::kFull,
       {replace(r0 + "/form/recent_results/0", "")},
       "native search form is invalid"},
      {"form with no games and five results",
       Base::kFull,
       {replace(r0 + "/form/games", 0), replace(r0 + "/form/wins", 0),
        replace(r0 + "/form/losses", 0), replace(r0 + "/form/recent_results", copies("W", 5))},
       ""},
      {"21 recent heroes",
       Base::kFull,
       {replace(r0 + "/recent_heroes", copies(hero, 21))},
       "native search insight heroes are too large"},
      {"6 pool heroes",
       Base::kFull,
       {replace(r0 + "/hero_pool", copies(hero, 6))},
       "native search insight heroes are too large"},
      {"recent hero with more wins than games",
       Base::kFull,
       {replace(r0 + "/recent_heroes/0/wins", 4)},
       "native overlay search recent hero metrics are invalid"},
      {"pool hero name empty",
       Base::kFull,
       {replace(r0 + "/hero_pool/0/display_name", "")},
       "native overlay search pool hero name is invalid"},
      {"pool hero asset key upper case",
       Base::kFull,
       {replace(r0 + "/hero_pool/0/asset_key", "Lion")},
       "native overlay search pool hero asset key is invalid"},
      {"bad key and bad rank report the key",
       Base::kFull,
       {replace(r0 + "/key", ""), replace(r0 + "/rank", "")},
       "native overlay search result key is invalid"},
      {"the first bad result is reported",
       Base::kFull,
       {replace(s + "/results/1/rank", ""), replace(r0 + "/note_message", bytes(121))},
       "native overlay search player note message is invalid"},
  });
}

// Goes through the texts of settings, footer and own complaints, whose limits differ from field to
// field. Empty settings texts pass, as the unpatched idle state shows, but an empty update status
// does not: it must match an accepted value exactly, so "Up_to_date" and "up-to-date" are refused
// as well.
TEST(NativeOverlayValidation, SettingsFooterAndOwnComplaints) {
  const std::string st = "/settings";
  const std::string f = "/footer";
  const std::string m = "/my_complaints";
  // A complete item, so copies of it read without error and the list size is what decides: 50 pass
  // and 51 do not. The variant with 51 empty objects fails earlier, in reading, because a required
  // field is missing. As with search results, identical copies are accepted.
  const json item = full_state()["my_complaints"]["items"][0];
  // Cases with two faults fix the order within settings: hotkey, then version, then update status.
  // For own complaints, a bad moderation comment in item 0 is reported ahead of the empty target
  // in item 1, so items are taken in list order. Limits are in bytes: 16 Cyrillic letters fill the
  // 32 of a version and 17 take 34. The overlong panel message is tried on the idle state to show
  // that an empty item list does not skip that check.
  run({
      {"settings texts empty", Base::kIdle, {}, ""},
      {"orlu id 65 bytes",
       Base::kFull,
       {replace(st + "/orlu_id", bytes(65))},
       "native overlay settings orlu id is invalid"},
      {"hotkey before version",
       Base::kFull,
       {replace(st + "/hotkey", bytes(65)), replace(st + "/version", bytes(40))},
       "native overlay settings hotkey is invalid"},
      {"hotkey error 161 bytes",
       Base::kFull,
       {replace(st + "/hotkey_error", bytes(161))},
       "native overlay settings hotkey error is invalid"},
      {"version 32 bytes", Base::kFull, {replace(st + "/version", bytes(32))}, ""},
      {"version 16 Cyrillic letters", Base::kFull, {replace(st + "/version", cyrillic(16))}, ""},
      {"version 17 Cyrillic letters",
       Base::kFull,
       {replace(st + "/version", cyrillic(17))},
       "native overlay settings version is invalid"},
      {"version before update status",
       Base::kFull,
       {replace(st + "/update_status", "later"), replace(st + "/version", bytes(40))},
       "native overlay settings version is invalid"},
      {"update status in other case",
       Base::kFull,
       {replace(st + "/update_status", "Up_to_date")},
       "settings update status is invalid"},
      {"update status with hyphens",
       Base::kFull,
       {replace(st + "/update_status", "up-to-date")},
       "settings update status is invalid"},
      {"update status empty",
       Base::kFull,
       {replace(st + "/update_status", "")},
       "settings update status is invalid"},
      {"update message 257 bytes",
       Base::kFull,
       {replace(st + "/update_message", bytes(257))},
       "native overlay settings update message is invalid"},
      {"console state 65 bytes",
       Base::kFull,
       {replace(st + "/console_state", bytes(65))},
       "native overlay settings console state is invalid"},
      {"console message 257 bytes",
       Base::kFull,
       {replace(st + "/console_message", bytes(257))},
       "native overlay settings console message is invalid"},
      {"console path 1024 bytes", Base::kFull, {replace(st + "/console_path", bytes(1024))}, ""},
      {"console path 1025 bytes",
       Base::kFull,
       {replace(st + "/console_path", bytes(1025))},
       "native overlay settings console path is invalid"},
      {"console path error 161 bytes",
       Base::kFull,
       {replace(st + "/console_path_error", bytes(161))},
       "native overlay settings console path error is invalid"},
      {"match summary 129 bytes",
       Base::kFull,
       {replace(st + "/match_summary", bytes(129))},
       "native overlay settings match summary is invalid"},
      {"gsi summary 257 bytes",
       Base::kFull,
       {replace(st + "/gsi_summary", bytes(257))},
       "native overlay settings gsi summary is invalid"},
      {"changelog version 33 bytes",
       Base::kFull,
       {replace(f + "/changelog_version", bytes(33))},
       "native overlay native changelog version is invalid"},
      {"eight changelog items",
       Base::kFull,
       {replace(f + "/changelog_items", copies("Пункт", 8))},
       ""},
      {"nine changelog items",
       Base::kFull,
       {replace(f + "/changelog_items", copies("Пункт", 9))},
       "native changelog is too large"},
      {"empty changelog item",
       Base::kFull,
       {replace(f + "/changelog_items/1", "")},
       "native overlay native changelog item is invalid"},
      {"feedback 1600 bytes", Base::kFull, {replace(f + "/feedback_text", bytes(1600))}, ""},
      {"feedback 1601 bytes",
       Base::kFull,
       {replace(f + "/feedback_text", bytes(1601))},
       "native overlay native feedback text is invalid"},
      {"feedback with a line feed",
       Base::kFull,
       {replace(f + "/feedback_text", "a\nb")},
       "native overlay native feedback text is invalid"},
      {"feedback message 161 bytes",
       Base::kFull,
       {replace(f + "/feedback_message", bytes(161))},
       "native overlay native feedback message is invalid"},
      {"fifty own complaints", Base::kFull, {replace(m + "/items", copies(item, 50))}, ""},
      {"fifty-one own complaints",
       Base::kFull,
       {replace(m + "/items", copies(json::object(), 51))},
       "reading: missing field `incident_id`"},
      {"fifty-one well-formed own complaints",
       Base::kFull,
       {replace(m + "/items", copies(item, 51))},
       "native complaints list is too large"},
      {"panel message 257 bytes with no items",
       Base::kIdle,
       {replace(m + "/message", bytes(257))},
       "native overlay native complaints message is invalid"},
      {"item target empty",
       Base::kFull,
       {replace(m + "/items/0/target", "")},
       "native overlay native complaint target is invalid"},
      {"item category empty",
       Base::kFull,
       {replace(m + "/items/0/category", "")},
       "native overlay native complaint category is invalid"},
      {"item status 33 bytes",
       Base::kFull,
       {replace(m + "/items/0/status", bytes(33))},
       "native overlay native complaint status is invalid"},
      {"item date empty",
       Base::kFull,
       {replace(m + "/items/0/created_at", "")},
       "native overlay native complaint date is invalid"},
      {"item description 241 bytes",
       Base::kFull,
       {replace(m + "/items/0/description", bytes(241))},
       "native overlay native complaint description is invalid"},
      {"item moderation comment 241 bytes",
       Base::kFull,
       {replace(m + "/items/0/moderation_comment", bytes(241))},
       "native overlay native moderation comment is invalid"},
      {"first bad item reported",
       Base::kFull,
       {replace(m + "/items/1/target", ""), replace(m + "/items/0/moderation_comment", "\x7f")},
       "native overlay native moderation comment is invalid"},
  });
}

// Character and length edges of the text rules, through one required and one optional text.
TEST(NativeOverlayValidation, TextRuleEdges) {
  // One text with its verdict under a limit of four bytes.
  struct Case {
    std::string text;
    bool accepted;  // by the optional rule; the required rule also refuses the empty text
  };
  // The limit counts bytes, not characters: two Cyrillic letters take 4 bytes and fit, and one
  // more byte does not. The samples mark the edges of the refused control characters, up to U+001F
  // and from U+007F to U+009F, with U+00A0 the first accepted again. The string with an embedded
  // zero is given its length of 3; built from the bare literal it would stop at the zero and
  // become "a", which is accepted.
  const std::vector<Case> cases = {
      {"", true},
      {"aaa", true},
      {"aaaa", true},    // exactly the limit
      {"aaaaa", false},  // one byte more
      {"ЖЖ", true},      // 4 bytes
      {"ЖЖa", false},    // 5 bytes with Cyrillic
      {"a\tb", false},   // U+0009
      {"a\nb", false},   // U+000A
      {"a\rb", false},   // U+000D
      {std::string("a\0b", 3), false},
      {"\x1f", false},
      {"\x7f", false},
      {"\xc2\x80", false},     // U+0080
      {"\xc2\x85", false},     // U+0085
      {"\xc2\x9f", false},     // U+009F
      {"\xc2\xa0", true},      // U+00A0
      {" a ", true},           // U+0020
      {"\xe2\x80\xa8", true},  // U+2028 is not a control character
      {"\xff", false},         // not UTF-8
      {"\xc2", false},         // truncated
  };
  for (const Case& c : cases) {
    Status required = validate_overlay_text(c.text, 4, "probe");
    // The two rules part on one text: the empty one passes as optional and fails as required. For
    // the other texts both must give the same verdict.
    EXPECT_EQ(required.ok(), c.accepted && !c.text.empty()) << c.text;
    // The error text is read only after a failure. The label "probe" given to the validator is
    // expected back inside the message.
    if (!required) {
      EXPECT_EQ(required.error(), "native overlay probe is invalid");
    }
    EXPECT_EQ(validate_optional_overlay_text(c.text, 4, "probe").ok(), c.accepted) << c.text;
  }
  // The same byte counting at a larger limit: 32 letters make 64 bytes and fit, 33 make 66.
  EXPECT_TRUE(validate_overlay_text(cyrillic(32), 64, "x").ok());
  EXPECT_FALSE(validate_overlay_text(cyrillic(33), 64, "x").ok());

  // The same characters reach the rule through a state.
  run({
      {"U+007F in a feedback text",
       Base::kFull,
       {replace("/footer/feedback_text", "a\x7f")},
       "native overlay native feedback text is invalid"},
      {"U+0085 in a nickname",
       Base::kFull,
       {replace("/radiant/1/nickname", "a\xc2\x85")},
       "native overlay nickname is invalid"},
      {"U+009F in a search query",
       Base::kFull,
       {replace("/search/query", "\xc2\x9f")},
       "native overlay search query is invalid"},
      {"U+00A0 in a nickname", Base::kFull, {replace("/radiant/1/nickname", "a\xc2\xa0z")}, ""},
  });
}

// Texts are checked eight bytes at a time and long ones validated as UTF-8 in one pass: a
// refused character counts wherever it stands, in short texts and long ones alike.
TEST(NativeOverlayValidation, TextCharactersAtEveryPositionAndLength) {
  // A character or a faulty byte sequence, and whether a text that holds it may pass.
  struct Character {
    std::string bytes;
    bool accepted;
  };
  // The last four samples are broken UTF-8 in different ways: FF can't occur at all, ED A0 80
  // encodes the surrogate U+D800, C0 AF is an overlong form of "/", and F4 90 80 80 lies above
  // U+10FFFF, the highest code point. A decoder that just follows the length given by the lead
  // byte would let the last three through.
  const Character characters[] = {
      {"a", true},
      {"\xd0\x96", true},
      {"\xc2\xa0", true},
      {"\xf0\x9f\x98\x80", true},
      {"\x01", false},
      {"\x1f", false},
      {"\x7f", false},
      {"\xc2\x80", false},
      {"\xc2\x9f", false},
      {"\xff", false},
      {"\xed\xa0\x80", false},
      {"\xc0\xaf", false},
      {"\xf4\x90\x80\x80", false},
  };
  // The length counts the b's that follow the character, not the whole text. The values lie around
  // the eight-byte block and around 64 bytes, so the character is met both in full blocks and in a
  // shorter remainder.
  for (const std::size_t length : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{17},
                                   std::size_t{63}, std::size_t{64}, std::size_t{200}}) {
    for (const Character& character : characters) {
      // Here at is the number of bytes before the character. Lengths up to 17 are walked byte by
      // byte. Longer ones step by 9, which moves the position within an eight-byte block by one
      // each time: 0, 9, 18 and 27 fall on offsets 0, 1, 2 and 3. The eight offsets are thus still
      // covered with far fewer texts.
      for (std::size_t at = 0; at <= length; at += (length > 20 ? 9 : 1)) {
        // The prefix is exactly at bytes long: two-byte letters for the even part and an a for an
        // odd one, so 7 gives three letters and one a. With at 7, the sequence C2 80 has its first
        // byte at the end of the first block and its second at the start of the next, so it must
        // be recognised across that boundary.
        const std::string text = cyrillic(at / 2) + std::string(at % 2, 'a') + character.bytes +
                                 std::string(length, 'b');
        // Calls the character check by itself, without a length limit, so the verdict depends on
        // the characters alone.
        EXPECT_EQ(has_only_overlay_characters(text), character.accepted)
            << "length " << length << " at " << at << ": " << text;
      }
    }
    // A lead byte C2 as the very last byte is truncated UTF-8.
    EXPECT_FALSE(has_only_overlay_characters(std::string(length, 'b') + "\xc2"));
  }
}

// Tiers 1 to 7 need 1 to 5 stars, a star key with the same number and no place: tier 3 with 4
// stars goes with rank_3 and stars_4. Tier 8 takes no stars, and its medal follows the place: 1 to
// 10 give rank_8c, 11 to 100 rank_8b, and 101 or no place rank_8. A medal that doesn't fit the
// place is refused, as rank_8b is for places 10 and 101. Keys are compared exactly, so rank_03 and
// Rank_3 fail. Tiers 0 and 9 are out of range.
TEST(NativeOverlayValidation, RankPresentation) {
  struct Case {
    std::uint8_t tier;
    // Optional because absence is itself part of the rule: tier 3 without stars is refused, while
    // tier 8 must come without them.
    std::optional<std::uint8_t> stars;
    std::optional<std::uint32_t> place;
    std::string medal;
    std::optional<std::string> stars_key;
    bool valid;
  };
  // Tier 8 with place 0 is refused under every medal key, the two top-list ones included.
  const std::vector<Case> cases = {
      {8, {}, 10, "rank_8c", {}, true},        {8, {}, 1, "rank_8c", {}, true},
      {8, {}, 11, "rank_8b", {}, true},        {8, {}, 100, "rank_8b", {}, true},
      {8, {}, 101, "rank_8", {}, true},        {8, {}, {}, "rank_8", {}, true},
      {8, {}, 10, "rank_8b", {}, false},       {8, {}, 101, "rank_8b", {}, false},
      {8, {}, 0, "rank_8", {}, false},         {8, 1, {}, "rank_8", {}, false},
      {8, {}, 0, "rank_8c", {}, false},        {8, {}, 0, "rank_8b", {}, false},
      {8, {}, {}, "rank_8", "stars_1", false}, {3, 4, {}, "rank_3", "stars_4", true},
      {7, 5, {}, "rank_7", "stars_5", true},   {1, 1, {}, "rank_1", "stars_1", true},
      {3, {}, {}, "rank_3", "stars_4", false}, {3, 0, {}, "rank_3", "stars_0", false},
      {3, 6, {}, "rank_3", "stars_6", false},  {3, 4, {}, "rank_3", {}, false},
      {3, 4, {}, "Rank_3", "stars_4", false},  {3, 4, {}, "rank_03", "stars_4", false},
      {3, 4, {}, "rank_3", "stars_5", false},  {3, 4, 0, "rank_3", "stars_4", false},
      {3, 4, 50, "rank_3", "stars_4", false},  {0, 1, {}, "rank_0", "stars_1", false},
      {9, {}, {}, "rank_9", {}, false},
  };
  for (const Case& c : cases) {
    // Filled by position: tier, stars, place, medal key, star key. Stars and place are both
    // optional integers, so swapping them would still compile and test something else.
    NativeRankPresentation badge{c.tier, c.stars, c.place, c.medal, c.stars_key};
    Status status = validate_rank_presentation(badge);
    // Converted to int because a uint8_t would be printed as a character.
    EXPECT_EQ(status.ok(), c.valid) << int{c.tier} << " " << c.medal;
    // One message covers the whole rule, so a refusal doesn't tell which of tier, stars, place or
    // key was wrong.
    if (!status) {
      EXPECT_EQ(status.error(), "native rank presentation is invalid");
    }
  }
  // A missing badge is accepted; the rules above apply once there is one.
  EXPECT_TRUE(validate_rank_presentation(std::nullopt).ok());
}

// Calls the hero list validator with values built in C++, which allows ones that JSON has no
// number for, such as an infinite win rate.
TEST(NativeOverlayValidation, HeroLists) {
  const float inf = std::numeric_limits<float>::infinity();
  // The base entry is valid for counts that add up: 5 games, 3 wins and 2 losses also match its
  // win rate of 60. The variants below start from those counts and change one field, apart from
  // the last, which has two faults.
  auto hero = [](std::uint32_t games, std::uint32_t wins, std::uint32_t losses) {
    return NativePoolHero{1, "Axe", "axe", games, wins, losses, 60.0f};
  };
  struct Case {
    const char* name;
    NativePoolHeroes heroes;
    std::string expected;
  };
  // An id of 0 is reported under the shared metrics message, not under one of its own as for the
  // hero of a player row.
  NativePoolHero no_id = hero(5, 3, 2);
  no_id.hero_id = 0;
  // 100 is the inclusive upper bound. The counts would give 60, so passing also shows that this
  // validator does not compare the win rate with the counts.
  NativePoolHero winrate_100 = hero(5, 3, 2);
  winrate_100.winrate = 100.0f;
  NativePoolHero winrate_over = hero(5, 3, 2);
  winrate_over.winrate = 100.5f;
  // Infinity has to be refused just like 100.5, with the same message.
  NativePoolHero winrate_inf = hero(5, 3, 2);
  winrate_inf.winrate = inf;
  // Minus zero compares equal to zero and so lies within the range; a test of the sign bit would
  // refuse it.
  NativePoolHero negative_zero = hero(5, 3, 2);
  negative_zero.winrate = -0.0f;
  // The win rate may be left out; the range applies when there is one.
  NativePoolHero no_winrate = hero(5, 3, 2);
  no_winrate.winrate.reset();
  // 65 bytes is one over the limit for a name; the 32 Cyrillic letters below take exactly 64 and
  // pass.
  NativePoolHero long_name = hero(5, 3, 2);
  long_name.display_name = bytes(65);
  NativePoolHero cyrillic_name = hero(5, 3, 2);
  cyrillic_name.display_name = cyrillic(32);
  NativePoolHero line_feed = hero(5, 3, 2);
  line_feed.display_name = "a\nb";
  // 33 bytes of lower-case words joined by underscores must pass, so neither this length nor the
  // underscores may be refused.
  NativePoolHero long_key_name = hero(5, 3, 2);
  long_key_name.asset_key = "npc_dota_hero_keeper_of_the_light";
  // A key that is present but empty is an error, while the absent key further down is accepted.
  // The two must not be treated alike.
  NativePoolHero empty_key = hero(5, 3, 2);
  empty_key.asset_key = "";
  NativePoolHero blank_key = hero(5, 3, 2);
  blank_key.asset_key = "keeper light";
  NativePoolHero no_key = hero(5, 3, 2);
  no_key.asset_key.reset();
  // Two faults in one entry: 6 wins in 5 games and an empty name. The metrics message is expected,
  // so the counts are checked before the name.
  NativePoolHero bad_metrics_and_name = hero(5, 6, 0);
  bad_metrics_and_name.display_name = "";

  const std::string metrics = "native overlay pool hero metrics are invalid";
  // In the list with two bad entries, the long name at index 1 is reported and the win rate at
  // index 2 is not: entries are checked in order and the first failure decides. That holds
  // although metrics come before the name within a single entry.
  const std::vector<Case> cases = {
      {"empty list", {}, ""},
      {"5-3-2", {hero(5, 3, 2)}, ""},
      {"more wins than games", {hero(5, 6, 0)}, metrics},
      {"losses not games minus wins", {hero(5, 3, 3)}, metrics},
      {"hero id 0", {no_id}, metrics},
      {"winrate 100", {winrate_100}, ""},
      {"winrate 100.5", {winrate_over}, metrics},
      {"winrate infinite", {winrate_inf}, metrics},
      {"winrate negative zero", {negative_zero}, ""},
      {"winrate absent", {no_winrate}, ""},
      {"name 65 bytes", {long_name}, "native overlay pool hero name is invalid"},
      {"name 32 Cyrillic letters", {cyrillic_name}, ""},
      {"name with a line feed", {line_feed}, "native overlay pool hero name is invalid"},
      {"long asset key", {long_key_name}, ""},
      {"empty asset key", {empty_key}, "native overlay pool hero asset key is invalid"},
      {"asset key with a blank", {blank_key}, "native overlay pool hero asset key is invalid"},
      {"asset key absent", {no_key}, ""},
      {"first bad entry reported",
       {hero(5, 3, 2), long_name, winrate_over},
       "native overlay pool hero name is invalid"},
      {"metrics before name", {bad_metrics_and_name}, metrics},
  };
  for (const Case& c : cases) {
    // The label becomes part of the message, as in "native overlay pool hero name is invalid",
    // which lets one validator serve lists that report under different names.
    Status status = validate_hero_list(c.heroes, "pool hero");
    EXPECT_EQ(status ? "" : status.error(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace orlu::native_overlay
