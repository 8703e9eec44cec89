/*
 * Checks the player notes store: which texts and keys it takes, the exact bytes it writes, its
 * limits, and what survives a failure. Tests put a hand-made file in a StoreFixture's folder, act
 * through a PlayerNotesState with load, save or delete, then compare the reply and the bytes on
 * disk. The state holds the notes after the first load, so a test that wants to see what was
 * really saved loads again with a second, fresh state. Legacy notes count only in the load that
 * first fills a state, so the order of calls matters.
 */
#include "stores/player_notes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace orlu::stores {
namespace {

using orlu::testing::FileOp;
using testing::StoreFixture;

const std::string kNotesFile(kPlayerNotesFileName);

// Times counts units, not bytes: 500 times a two-byte letter is 1,000 bytes. The limit on a note
// is in characters, the limit on the file in bytes.
std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += unit;
  return out;
}

struct FileNote {
  std::string key;
  std::string text;  // already JSON-safe
  std::string updated_at;
};

// The file format written out by hand, to compare and to size files independently of the store.
std::string notes_file(const std::vector<FileNote>& notes) {
  std::string out = R"({"version":1,"notes":{)";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (i > 0)
      out += ",";
    out += "\"" + notes[i].key + R"(":{"text":")" + notes[i].text + R"(","updated_at":")" +
           notes[i].updated_at + "\"}";
  }
  return out + "}}";
}

// JSON objects compare by key and value, so the notes can be listed here in any order.
nlohmann::json reply_of(std::initializer_list<std::pair<std::string, StoredNote>> notes) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, note] : notes)
    out[key] = {{"text", note.text}, {"updated_at", note.updated_at}};
  return out;
}

// A failed load is reported but does not stop the test. The null returned then equals no object,
// not even an empty one, so a later comparison cannot pass by chance.
nlohmann::json load(StoreFixture& fx, PlayerNotesState& state,
                    const std::optional<LegacyNotes>& legacy = std::nullopt) {
  Result<nlohmann::json> reply = load_player_notes(fx.context(), state, legacy);
  EXPECT_TRUE(reply.ok()) << (reply.ok() ? "" : reply.error());
  return reply.ok() ? reply.value() : nlohmann::json();
}

TEST(PlayerNoteText, NormalisesOrRefuses) {
  const std::string cyrillic500 = repeat("я", 500);
  struct Case {
    std::string input;
    std::optional<std::string> expected;  // nothing: "invalid player note"
  };
  // Trimming comes before both checks: ten spaces and 500 letters pass, and a CR or NEL that is
  // refused inside the text is dropped at an end. Inside, newline and tab are the control
  // characters shown to pass. Blank text is not an error but gives an empty string, which a save
  // treats as a delete.
  const std::vector<Case> cases = {
      {cyrillic500, cyrillic500},
      {cyrillic500 + "я", std::nullopt},
      {repeat(" ", 10) + cyrillic500, cyrillic500},
      {"\n\t " + cyrillic500 + "\r\n", cyrillic500},  // CR at an end is white space, trimmed
      {"line one\nline\ttwo", "line one\nline\ttwo"},
      {"line one\r\nline two", std::nullopt},
      {"bell\x07", std::nullopt},
      {"nul" + std::string(1, '\0') + "x", std::nullopt},
      {"del\x7F", std::nullopt},
      {"a\u0085b", std::nullopt},  // NEL inside is a C1 control
      {"a\u009Fb", std::nullopt},
      {"\u0085\u00A0\u3000note\u2028\u0085", "note"},  // White_Space at the ends is trimmed
      {"\u00A0inner\u00A0space", "inner\u00A0space"},
      {"   ", ""},
      {"", ""},
      {"\xFF", std::nullopt},
  };
  for (const Case& c : cases) {
    Result<std::string> got = normalize_player_note(c.input);
    if (c.expected) {
      ASSERT_TRUE(got.ok()) << c.input;
      EXPECT_EQ(got.value(), *c.expected);
    } else {
      ASSERT_FALSE(got.ok()) << c.input;
      EXPECT_EQ(got.error(), "invalid player note");
    }
  }
}

TEST(PlayerNoteKey, AcceptsDecimalDotaIdsOnly) {
  // The number must be from 1 to 4294967295; 4294967296 no longer fits 32 bits. One plus sign and
  // leading zeros are allowed, and the zeros do not count towards overflow: twenty digits ending
  // in 1 give 1, while twenty nines are refused.
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"42", 42},
      {"+42", 42},
      {"042", 42},
      {"00000000000000000001", 1},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0", std::nullopt},
      {"+0", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {" 1", std::nullopt},
      {"1a", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& [key, expected] : cases)
    EXPECT_EQ(parse_dota_id_key(key), expected) << key;
}

TEST(PlayerNotesFile, IsWrittenCompactWithFixedKeyOrder) {
  StoreFixture fx;
  PlayerNotesState state;
  ASSERT_TRUE(save_player_note(fx.context(), state, 42, "  Играет \"керри\"\tи\nрашит  "));
  EXPECT_EQ(
      fx.read(kNotesFile),
      R"({"version":1,"notes":{"42":{"text":"Играет \"керри\"\tи\nрашит","updated_at":"1700000000"}}})");
  fx.clock.set_unix_millis(-1);  // a clock before the epoch
  ASSERT_TRUE(save_player_note(fx.context(), state, 7, "seven"));
  // A time before the epoch is stored as "0", not as a negative number.
  EXPECT_EQ(load(fx, state), reply_of({{"42", {"Играет \"керри\"\tи\nрашит", "1700000000"}},
                                       {"7", {"seven", "0"}}}));
  ASSERT_TRUE(delete_player_note(fx.context(), state, 42));
  ASSERT_TRUE(delete_player_note(fx.context(), state, 7));
  // Deleting the last note leaves a file with an empty notes object; the file itself is not
  // removed.
  EXPECT_EQ(fx.read(kNotesFile), R"({"version":1,"notes":{}})");
  EXPECT_EQ(fx.entries(), std::set<std::string>{kNotesFile});

  // Every write went through a fresh temporary file beside the target.
  const std::regex temp_name(
      R"(\.player-notes-4242-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.tmp)");
  // Two saves and two deletes make four files; the load between them writes nothing.
  ASSERT_EQ(fx.files.created.size(), 4u);
  std::set<std::string> names;
  for (const auto& path : fx.files.created) {
    EXPECT_EQ(path.parent_path(), fx.data_dir());
    EXPECT_TRUE(std::regex_match(path.filename().string(), temp_name)) << path;
    names.insert(path.filename().string());
  }
  // A set drops duplicates, so four names left in it mean that no write used the name of an
  // earlier one.
  EXPECT_EQ(names.size(), 4u);
}

// A load does not fail on such a file and does not touch it, so the user's data is still there
// until a save needs its place. Then the old bytes are moved aside, not overwritten.
TEST(PlayerNotesFile, UnusableFilesLoadEmptyAndAreKeptAsideOnTheNextSave) {
  const std::string one_note = notes_file({{"5", "five", "1"}});
  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<FileNote> many;
  // One more than the 500 notes a file may hold. The whole file is refused; it is not cut down to
  // the first 500.
  for (int i = 1; i <= 501; ++i)
    many.push_back({std::to_string(i), "n", "1"});
  // The cases start from near-valid files to hit one check at a time. The first is a valid 60-byte
  // file padded with spaces, which JSON allows, so only its size can refuse it. Version 1.0 fails
  // because the version must be a JSON integer. In the bytes C3 28, the first opens a two-byte
  // character that the second does not continue.
  const std::vector<Case> cases = {
      {"524,289 bytes",
       one_note + std::string(kMaxPlayerNotesFileBytes + 1 - one_note.size(), ' ')},
      {"version 2", R"({"version":2,"notes":{"5":{"text":"five","updated_at":"1"}}})"},
      {"version as text", R"({"version":"1","notes":{}})"},
      {"version 1.0", R"({"version":1.0,"notes":{}})"},
      {"501 notes", notes_file(many)},
      {"broken JSON", one_note.substr(0, one_note.size() - 1)},
      {"not UTF-8", R"({"version":1,"notes":{"5":{"text":"f)"
                    "\xC3\x28"
                    R"(","updated_at":"1"}}})"},
      {"no notes key", R"({"version":1})"},
      {"note without updated_at", R"({"version":1,"notes":{"5":{"text":"five"}}})"},
      {"number as text", R"({"version":1,"notes":{"5":{"text":5,"updated_at":"1"}}})"},
      {"notes as array", R"({"version":1,"notes":[]})"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture fx;
    fx.write(kNotesFile, c.bytes);
    PlayerNotesState state;
    EXPECT_EQ(load(fx, state), nlohmann::json::object());
    EXPECT_EQ(fx.read(kNotesFile), c.bytes) << "loading alone changes nothing";

    ASSERT_TRUE(save_player_note(fx.context(), state, 9, "nine"));
    EXPECT_EQ(fx.read(kNotesFile), notes_file({{"9", "nine", "1700000000"}}));
    const std::set<std::string> names = fx.entries();
    ASSERT_EQ(names.size(), 2u);
    // The set holds two names in sorted order; the one that is not the notes file is the copy.
    const std::string aside = *names.begin() == kNotesFile ? *names.rbegin() : *names.begin();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(aside.rfind(kNotesFile + ".unreadable-", 0), 0u) << aside;
    EXPECT_EQ(fx.read(aside), c.bytes);

    // Only the first overwrite moves a file aside.
    ASSERT_TRUE(save_player_note(fx.context(), state, 9, "nine again"));
    EXPECT_EQ(fx.entries().size(), 2u);
  }
}

// A bad entry is dropped alone and does not spoil the file: four have a key that is no Dota ID,
// three a text that is refused or blank. Unknown fields, the order of fields and an updated_at
// that is no number are all accepted.
TEST(PlayerNotesFile, LoadKeepsValidEntriesUnderTheirOwnKeys) {
  StoreFixture fx;
  fx.write(kNotesFile, R"({"notes":{)"
                       R"("0":{"text":"zero","updated_at":"1"},)"
                       R"("abc":{"text":"letters","updated_at":"1"},)"
                       R"("4294967296":{"text":"too big","updated_at":"1"},)"
                       R"("-5":{"text":"negative","updated_at":"1"},)"
                       R"("6":{"text":"cr\r\nlf","updated_at":"1"},)"
                       R"("7":{"text":"  ","updated_at":"1"},)"
                       R"("8":{"text":"bell\u0007","updated_at":"1"},)"
                       R"("+42":{"text":"plus","updated_at":"1","extra":true},)"
                       R"("042":{"text":"  zero-led  ","updated_at":"legacy"},)"
                       R"("4294967295":{"text":"max","updated_at":"x"}},)"
                       R"("version":1,"other":[]})");
  PlayerNotesState state;
  EXPECT_EQ(load(fx, state), reply_of({{"+42", {"plus", "1"}},
                                       {"042", {"zero-led", "legacy"}},
                                       {"4294967295", {"max", "x"}}}));
  // Notes are found by the spelling of the key, not by its number. Saving for ID 42 adds "42" and
  // leaves "+42" and "042" alone, although all three parse to 42.
  ASSERT_TRUE(save_player_note(fx.context(), state, 42, "plain"));
  EXPECT_EQ(load(fx, state), reply_of({{"+42", {"plus", "1"}},
                                       {"042", {"zero-led", "legacy"}},
                                       {"42", {"plain", "1700000000"}},
                                       {"4294967295", {"max", "x"}}}));
  EXPECT_EQ(fx.entries(), std::set<std::string>{kNotesFile})
      << "an accepted file is not kept aside";
}

TEST(PlayerNotesLimits, FiveHundredNotes) {
  StoreFixture fx;
  std::vector<FileNote> notes;
  for (int i = 1; i <= 500; ++i)
    notes.push_back({std::to_string(i), "n", "1"});
  const std::string full = notes_file(notes);
  fx.write(kNotesFile, full);
  PlayerNotesState state;
  EXPECT_EQ(load(fx, state).size(), 500u);

  // The limit stops only a new key. Replacing the note of key 500 below is allowed, because the
  // count stays at 500.
  const Status refused = save_player_note(fx.context(), state, 501, "new");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "player notes store is full");
  EXPECT_EQ(fx.read(kNotesFile), full);
  EXPECT_TRUE(save_player_note(fx.context(), state, 500, "replaced"));
  EXPECT_EQ(load(fx, state)["500"]["text"], "replaced");
  EXPECT_EQ(load(fx, state).size(), 500u);
}

TEST(PlayerNotesLimits, FileSizeOfExactly524288BytesAndOneMore) {
  StoreFixture fx;
  std::vector<FileNote> notes;
  const std::string big = repeat("中", 500);  // 1,500 bytes
  // These 341 notes of 1,535 bytes each, with their commas and the outer braces, make a file of
  // 523,799 bytes, just under the limit.
  for (int key = 1000; key < 1341; ++key)
    notes.push_back({std::to_string(key), big, "1"});
  fx.write(kNotesFile, notes_file(notes));

  // The new note's text fills the file up to the limit exactly.
  std::vector<FileNote> with_new = notes;
  with_new.push_back({"9", "", "1700000000"});
  // The ninth key's note with empty text brings the file to 523,841 bytes, which leaves 447 for
  // the text. That is 111 emoji of 4 bytes and 3 letters.
  const std::size_t room = kMaxPlayerNotesFileBytes - notes_file(with_new).size();
  // Keeps the text within the 500 characters of a note, at worst 489 emoji and 3 letters, so that
  // a refusal can only come from the file size.
  ASSERT_LT(room, 4u * 490);
  const std::string fitting = repeat("😀", room / 4) + repeat("a", room % 4);

  PlayerNotesState state;
  ASSERT_TRUE(save_player_note(fx.context(), state, 9, fitting));
  const std::optional<std::string> at_limit = fx.read(kNotesFile);
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->size(), kMaxPlayerNotesFileBytes);

  // The same key with one byte more: replacing a note is measured against the file limit too, even
  // though the number of notes does not change.
  const Status refused = save_player_note(fx.context(), state, 9, fitting + "a");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "player notes store is too large");
  EXPECT_EQ(fx.read(kNotesFile), at_limit) << "nothing is written";
  EXPECT_EQ(load(fx, state)["9"]["text"], fitting) << "the refused text is not kept";

  PlayerNotesState fresh;  // a file of exactly the limit loads
  EXPECT_EQ(load(fx, fresh).size(), notes.size() + 1);
}

TEST(PlayerNotesLegacy, MergesOnceWithoutOverwriting) {
  StoreFixture fx;
  fx.write(kNotesFile, notes_file({{"10", "from file", "5"}}));
  PlayerNotesState state;
  // Only 11 and +14 are taken. Key 10 is already in the file, 0 and abc are no Dota IDs, the text
  // of 12 is blank and that of 13 has a CR inside. A note that is taken gets "legacy" in place of
  // a time.
  const LegacyNotes legacy = {
      {"10", "legacy overwrite attempt"},
      {"11", "  new one "},
      {"0", "zero"},
      {"abc", "letters"},
      {"12", "   "},
      {"13", "ba\rd"},
      {"+14", "plus"},
  };
  EXPECT_EQ(load(fx, state, legacy), reply_of({{"10", {"from file", "5"}},
                                               {"11", {"new one", "legacy"}},
                                               {"+14", {"plus", "legacy"}}}));
  PlayerNotesState reread;
  EXPECT_EQ(load(fx, reread), load(fx, state)) << "the merge was saved";
  EXPECT_EQ(load(fx, state, LegacyNotes{{"15", "later"}}).size(), 3u) << "merged only once";
}

TEST(PlayerNotesLegacy, WritesNothingWhenNothingIsTakenAndStopsAt500) {
  {
    StoreFixture fx;
    const std::string file = notes_file({{"10", "kept", "5"}});
    fx.write(kNotesFile, file);
    PlayerNotesState state;
    // The three are refused for different reasons: a key already present, a bad key and a control
    // character. With nothing new to store, the load must not rewrite the file.
    load(fx, state, LegacyNotes{{"10", "duplicate"}, {"x", "bad key"}, {"11", "\u0001"}});
    EXPECT_EQ(fx.files.writes, 0);
    EXPECT_EQ(fx.read(kNotesFile), file);
  }
  {
    StoreFixture fx;
    std::vector<FileNote> notes;
    for (int i = 1; i <= 499; ++i)
      notes.push_back({std::to_string(i), "n", "1"});
    fx.write(kNotesFile, notes_file(notes));
    PlayerNotesState state;
    // One place is free in the file of 499. Key 600 takes it and the other two are left out
    // without an error, unlike a save, which reports a full store.
    const nlohmann::json reply =
        load(fx, state, LegacyNotes{{"600", "a"}, {"601", "b"}, {"602", "c"}});
    EXPECT_EQ(reply.size(), 500u);
    EXPECT_EQ(reply["600"]["updated_at"], "legacy");
  }
  {
    StoreFixture fx;  // a save before the first load loads without the legacy notes
    PlayerNotesState state;
    ASSERT_TRUE(save_player_note(fx.context(), state, 1, "one"));
    EXPECT_EQ(load(fx, state, LegacyNotes{{"2", "two"}}).size(), 1u);
  }
}

TEST(PlayerNotesCommands, RefuseBadInputAndUnavailableState) {
  StoreFixture fx;
  PlayerNotesState state;
  const auto failure = [](const Status& status) { return status.ok() ? "" : status.error(); };
  EXPECT_EQ(failure(save_player_note(fx.context(), state, 0, "x")), "invalid Dota ID");
  EXPECT_EQ(failure(delete_player_note(fx.context(), state, 0)), "invalid Dota ID");
  EXPECT_EQ(failure(save_player_note(fx.context(), state, 1, "a\r\nb")), "invalid player note");
  // One character over the limit of 500.
  EXPECT_EQ(failure(save_player_note(fx.context(), state, 1, repeat("x", 501))),
            "invalid player note");
  // All the calls above are refused before anything reaches the disk.
  EXPECT_FALSE(fx.read(kNotesFile));

  StoreFixture homeless;
  // The data folder is found through the environment, so with no values both a save and a load
  // must fail with the same text.
  homeless.environment.values.clear();
  EXPECT_EQ(failure(save_player_note(homeless.context(), state, 1, "x")),
            "application data directory unavailable");
  Result<nlohmann::json> no_dir = load_player_notes(homeless.context(), state, std::nullopt);
  ASSERT_FALSE(no_dir.ok());
  EXPECT_EQ(no_dir.error(), "application data directory unavailable");

  PlayerNotesState poisoned;
  poisoned.poison_for_test();
  EXPECT_EQ(failure(save_player_note(fx.context(), poisoned, 1, "x")), "player notes unavailable");
  EXPECT_EQ(failure(delete_player_note(fx.context(), poisoned, 1)), "player notes unavailable");
  Result<nlohmann::json> loaded = load_player_notes(fx.context(), poisoned, std::nullopt);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "player notes unavailable");
}

TEST(PlayerNotesCommands, BlankTextDeletesAndDeleteAlwaysRewrites) {
  StoreFixture fx;
  PlayerNotesState state;
  // A blank save on an empty store still succeeds and creates the file, as a delete would.
  ASSERT_TRUE(save_player_note(fx.context(), state, 3, " \n\t "));  // nothing stored yet
  EXPECT_EQ(fx.read(kNotesFile), R"({"version":1,"notes":{}})");
  ASSERT_TRUE(save_player_note(fx.context(), state, 3, "three"));
  ASSERT_TRUE(save_player_note(fx.context(), state, 3, "\u3000"));
  EXPECT_EQ(load(fx, state), nlohmann::json::object());
  const int writes = fx.files.writes;
  // Deleting a note that does not exist is no error and still costs one write.
  ASSERT_TRUE(delete_player_note(fx.context(), state, 99));
  EXPECT_EQ(fx.files.writes, writes + 1);
}

// Nine runs, each write step with each kind of change. A change must reach the notes in memory
// only together with the file; otherwise a failed save would show up in the next load or slip into
// the next save.
TEST(PlayerNotesFaults, AFailedWriteLosesNothingOnDiskOrInMemory) {
  enum class Change { replace, insert, remove };
  for (const FileOp op : {FileOp::create_directories, FileOp::write_new, FileOp::rename}) {
    for (const Change change : {Change::replace, Change::insert, Change::remove}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(op)) + "/" +
                   std::to_string(static_cast<int>(change)));
      StoreFixture fx;
      const std::string file = notes_file({{"42", "old", "5"}});
      fx.write(kNotesFile, file);
      PlayerNotesState state;
      const nlohmann::json before = load(fx, state);

      fx.files.failing = {op};
      const Status status =
          change == Change::replace  ? save_player_note(fx.context(), state, 42, "new")
          : change == Change::insert ? save_player_note(fx.context(), state, 43, "new")
                                     : delete_player_note(fx.context(), state, 42);
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error(), "injected failure");
      EXPECT_EQ(fx.read(kNotesFile), file);
      EXPECT_EQ(fx.entries(), std::set<std::string>{kNotesFile}) << "no temporary file is left";

      fx.files.failing.clear();
      // Uses the same state as the failed call, so a change left behind in memory would show here.
      EXPECT_EQ(load(fx, state), before);
      ASSERT_TRUE(save_player_note(fx.context(), state, 44, "later"));  // the next save is clean
      PlayerNotesState reread;
      // Notes 42 and 44. A count of 1 would mean that the failed delete took effect after all, 3
      // that the failed insert did.
      EXPECT_EQ(load(fx, reread).size(), 2u);
    }
  }
}

TEST(PlayerNotesFaults, AFailedMergeIsRetriedAndAnUnreadableFileSurvivesAFailedMove) {
  {
    StoreFixture fx;
    const std::string file = notes_file({{"10", "kept", "5"}});
    fx.write(kNotesFile, file);
    PlayerNotesState state;
    // The merge has to be saved, so a failed rename fails the whole load. The state must not count
    // as loaded after that, or the second call would ignore the legacy note.
    fx.files.failing = {FileOp::rename};
    Result<nlohmann::json> failed =
        load_player_notes(fx.context(), state, LegacyNotes{{"11", "l"}});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "injected failure");
    EXPECT_EQ(fx.read(kNotesFile), file);
    fx.files.failing.clear();
    EXPECT_EQ(load(fx, state, LegacyNotes{{"11", "l"}}).size(), 2u) << "merged again";
    PlayerNotesState reread;
    EXPECT_EQ(load(fx, reread).size(), 2u);
  }
  {
    StoreFixture fx;
    fx.write(kNotesFile, "{damaged");
    PlayerNotesState state;
    load(fx, state);
    // The first save over a damaged file has to move it aside by rename. When that fails, the save
    // stops, and neither the file nor the notes in memory change.
    fx.files.failing = {FileOp::rename};
    ASSERT_FALSE(save_player_note(fx.context(), state, 1, "one"));
    EXPECT_EQ(fx.read(kNotesFile), "{damaged");
    EXPECT_EQ(fx.entries().size(), 1u);
    fx.files.failing.clear();
    EXPECT_EQ(load(fx, state), nlohmann::json::object());
  }
}

TEST(PlayerNotesFile, LoadRemovesTemporaryFilesOfSavesThatWereKilled) {
  const std::string uuid = "0f0e0d0c-0b0a-4908-8706-050403020100";
  // Process 999999 is not in the running list below and the name fits the pattern in full, so this
  // is the one file a load may remove.
  const std::string stale = ".player-notes-999999-" + uuid + ".tmp";
  const std::set<std::string> kept = {
      kNotesFile,
      ".player-notes-4242-" + uuid + ".tmp",  // this process's own
      ".player-notes-77-" + uuid + ".tmp",    // a process that still runs
      ".player-notes-abc-" + uuid + ".tmp",
      ".player-notes-999999-not-a-uuid.tmp",
      ".player-notes-999999-" + uuid + ".tmp.bak",
      "player-notes-999999-" + uuid + ".tmp",
  };
  for (const bool list_fails : {false, true}) {
    SCOPED_TRACE(list_fails ? "no process list" : "process list");
    StoreFixture fx;
    // The list leaves out 4242, the store's own process ID, so its temporary file must be spared
    // by a check of its own and not by the list.
    fx.processes.running = {1, 77};
    fx.processes.failing = list_fails;
    for (const std::string& name : kept)
      fx.write(name, "{\"version\":1,\"notes\":{}}");
    fx.write(stale, "{\"version\":1,\"no");
    PlayerNotesState state;
    ASSERT_TRUE(load_player_notes(fx.context(), state, std::nullopt).ok());
    std::set<std::string> expected = kept;
    // Without a process list the store cannot tell whether the writer still runs, so the file
    // stays. The load itself succeeds all the same.
    if (list_fails)
      expected.insert(stale);
    EXPECT_EQ(fx.entries(), expected);
  }
}

TEST(PlayerNotesFile, APipeInPlaceOfTheFileLoadsEmptyAtOnceAndIsKeptAside) {
  StoreFixture fx;
  std::filesystem::create_directories(fx.data_dir());
  // Opening a pipe without a writer would block a plain read. Here the pipe counts as an unusable
  // file and the load gives no notes, whereas the installation ID store reports an error for it.
  ASSERT_EQ(::mkfifo((fx.data_dir() / kNotesFile).c_str(), 0600), 0);
  PlayerNotesState state;
  EXPECT_EQ(load(fx, state), nlohmann::json::object());
  ASSERT_TRUE(save_player_note(fx.context(), state, 9, "nine"));
  EXPECT_EQ(fx.read(kNotesFile), notes_file({{"9", "nine", "1700000000"}}));
  EXPECT_EQ(fx.entries().size(), 2u);  // the pipe, moved aside
}

}  // namespace
}  // namespace orlu::stores
