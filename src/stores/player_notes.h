// The user's private notes about players, kept in "player-notes.v1.json" in the application data
// directory and in `PlayerNotesState`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "stores/store_context.h"
#include "support/guarded.h"
#include "support/result.h"

namespace orlu::stores {

inline constexpr std::string_view kPlayerNotesFileName = "player-notes.v1.json";
inline constexpr std::size_t kMaxPlayerNotesFileBytes = 524'288;
inline constexpr std::size_t kMaxPlayerNotes = 500;
inline constexpr std::size_t kMaxPlayerNoteChars = 500;

struct StoredNote {
  std::string text;        // normalised, 1 to 500 characters
  std::string updated_at;  // whole seconds since the Unix epoch, or "legacy"
  bool operator==(const StoredNote&) const = default;
};

using NotesMap = std::map<std::string, StoredNote>;

// The page's former notes: key text -> note text, in the order the page sent them.
using LegacyNotes = std::vector<std::pair<std::string, std::string>>;

struct PlayerNotesRecord {
  NotesMap notes;
  bool loaded = false;
  // A file was there but could not be taken as version 1; it is moved aside before the first
  // write so that nothing the user had is destroyed.
  bool unreadable_file_present = false;
};

// Managed for the life of the process; every notes command holds its lock throughout.
class PlayerNotesState : public Guarded<PlayerNotesRecord> {};

// Trims Unicode white space; refuses more than 500 scalar values and control characters other
// than tab and line feed with "invalid player note". The result may be empty.
Result<std::string> normalize_player_note(std::string_view text);

// A Dota ID key: decimal digits with at most one leading "+", from 1 to 4,294,967,295.
std::optional<std::uint32_t> parse_dota_id_key(std::string_view key);

// The notes file as it is written: compact JSON, "version" then "notes", "text" then
// "updated_at".
Result<std::string> serialize_notes_file(const NotesMap& notes);

// The application data directory joined with the notes file's name.
Result<platform::Path> player_notes_path(const StoreContext& context);

// Reads the file and merges the legacy notes once per process; later calls do nothing.
Status ensure_player_notes_loaded(const StoreContext& context, PlayerNotesRecord& record,
                                  const platform::Path& path, const LegacyNotes* legacy_notes);

// Writes the whole map; an unreadable file found at load time is moved aside first.
Status save_player_notes_file(const StoreContext& context, PlayerNotesRecord& record,
                              const platform::Path& path);

// Command bodies. Each runs on the caller's thread and holds the state's lock for the whole call.
// The whole notes map as {key: {"text", "updated_at"}}.
Result<nlohmann::json> load_player_notes(const StoreContext& context, PlayerNotesState& state,
                                         const std::optional<LegacyNotes>& legacy_notes);
// Stores a note (a blank one deletes); a failed write leaves memory as it was.
Status save_player_note(const StoreContext& context, PlayerNotesState& state, std::uint32_t dota_id,
                        std::string_view text);
Status delete_player_note(const StoreContext& context, PlayerNotesState& state,
                          std::uint32_t dota_id);

}  // namespace orlu::stores
