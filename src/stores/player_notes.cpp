/*
 * Keeps notes on players in a record in memory, backed by one JSON file. Commands open the record
 * under the state's lock, which loads the file on first use, and hold that lock until they finish.
 * A change is made in memory first and then the whole file is rewritten through a temporary one.
 * Note text passes the same normalisation whether it comes from the file, the legacy notes or a
 * command.
 */
#include "stores/player_notes.h"

#include <limits>

#include "support/decimal.h"
#include "support/unicode_text.h"
#include "support/utf8.h"
#include "support/uuid.h"

namespace orlu::stores {
namespace {

constexpr std::string_view kInvalidNote = "invalid player note";
constexpr std::string_view kInvalidDotaId = "invalid Dota ID";
constexpr std::string_view kUnavailable = "player notes unavailable";
constexpr std::string_view kTempTemplate = ".player-notes-{}-{}.tmp";
constexpr std::string_view kNoParent = "player notes path has no parent";

// Tab and line feed are the only control characters let through; a carriage return is refused, so
// a note with "\r\n" between its lines fails.
bool is_refused_control(char32_t c) {
  return (c < 0x20 && c != 0x09 && c != 0x0A) || (c >= 0x7F && c <= 0x9F);
}

// The notes of a file that fits version 1, before the key and text checks; empty otherwise.
std::optional<NotesMap> read_notes_document(std::string_view bytes) {
  if (!utf8::is_valid(bytes)) {
    return std::nullopt;
  }
  // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
  // test catches.
  const nlohmann::json root = nlohmann::json::parse(bytes, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    return std::nullopt;
  }
  const auto version = root.find("version");
  const auto notes = root.find("notes");
  // The order matters: the iterators are compared with end before they are read, and the type is
  // tested before get. A version written as 1.0 is a float and is refused.
  if (version == root.end() || notes == root.end() || !version->is_number_integer() ||
      version->get<std::int64_t>() != 1 || !notes->is_object() || notes->size() > kMaxPlayerNotes) {
    return std::nullopt;
  }
  NotesMap read;
  for (const auto& [key, note] : notes->items()) {
    // One entry of the wrong shape refuses the whole document, whereas a bad key or text later
    // drops only its own entry.
    if (!note.is_object()) {
      return std::nullopt;
    }
    const auto text = note.find("text");
    const auto updated_at = note.find("updated_at");
    if (text == note.end() || updated_at == note.end() || !text->is_string() ||
        !updated_at->is_string()) {
      return std::nullopt;
    }
    read[key] = StoredNote{text->get<std::string>(), updated_at->get<std::string>()};
  }
  return read;
}

// "refused" means that something exists at the path but cannot be used, so it has to be kept aside
// before a save replaces it; "missing" needs no such step.
enum class FileVerdict { missing, accepted, refused };

struct FileContent {
  FileVerdict verdict;
  NotesMap notes;
};

FileContent read_notes_file(platform::FileSystem& files, const platform::Path& path) {
  // A file over the limit fails to read, which counts like any other unreadable file.
  Result<std::string> bytes = files.read_file(path, kMaxPlayerNotesFileBytes);
  if (!bytes) {
    return {files.exists(path) ? FileVerdict::refused : FileVerdict::missing, {}};
  }
  std::optional<NotesMap> document = read_notes_document(bytes.value());
  if (!document) {
    return {FileVerdict::refused, {}};
  }
  NotesMap kept;
  for (auto& [key, note] : *document) {
    if (!parse_dota_id_key(key)) {
      continue;
    }
    Result<std::string> text = normalize_player_note(note.text);
    if (!text || text->empty()) {
      continue;
    }
    kept[key] = StoredNote{std::move(text.value()), std::move(note.updated_at)};
  }
  return {FileVerdict::accepted, std::move(kept)};
}

std::string current_seconds_text(const platform::Clock& clock) {
  const std::int64_t millis = clock.unix_millis();
  // Whole seconds, rounded down: 1999 ms gives "1". A clock before the Unix epoch gives "0".
  return millis < 0 ? "0" : std::to_string(millis / 1000);
}

}  // namespace

Result<std::string> normalize_player_note(std::string_view text) {
  if (!utf8::is_valid(text)) {
    return error(std::string(kInvalidNote));
  }
  const std::string_view trimmed = trim(text);
  // The limit applies after trimming and counts Unicode scalars, not bytes, so a two-byte "é" uses
  // up one.
  if (utf8::count_scalars(trimmed) > kMaxPlayerNoteChars) {
    return error(std::string(kInvalidNote));
  }
  for (std::string_view rest = trimmed; !rest.empty();) {
    const auto decoded = utf8::decode_first(rest);
    // Reading the result unchecked relies on the UTF-8 test at the top of this method.
    if (is_refused_control(decoded->scalar)) {
      return error(std::string(kInvalidNote));
    }
    rest.remove_prefix(decoded->length);
  }
  return std::string(trimmed);
}

std::optional<std::uint32_t> parse_dota_id_key(std::string_view key) {
  const auto value = parse_unsigned_decimal<std::uint32_t>(key);
  if (!value || *value == 0) {
    return std::nullopt;
  }
  return value;
}

Result<std::string> serialize_notes_file(const NotesMap& notes) {
  // ordered_json keeps the keys in the order the file format fixes.
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  for (const auto& [key, note] : notes) {
    entries[key] = {{"text", note.text}, {"updated_at", note.updated_at}};
  }
  const nlohmann::ordered_json root = {{"version", 1}, {"notes", std::move(entries)}};
  // dump throws on a string that is not valid UTF-8; callers get that as a failed result instead.
  try {
    return root.dump();
  } catch (const nlohmann::json::exception& failure) {
    return error(failure.what());
  }
}

Result<platform::Path> player_notes_path(const StoreContext& context) {
  Result<platform::Path> folder = platform::application_data_directory(context.environment);
  if (!folder) {
    return folder;
  }
  return folder.value() / std::string(kPlayerNotesFileName);
}

// The caller must hold the state's lock, as open_notes does, because the record is filled in here
// without further locking.
Status ensure_player_notes_loaded(const StoreContext& context, PlayerNotesRecord& record,
                                  const platform::Path& path, const LegacyNotes* legacy_notes) {
  if (record.loaded) {
    return {};
  }
  remove_stale_temp_files(context, path.parent_path(), kTempTemplate);
  FileContent content = read_notes_file(context.files, path);
  // Assigned rather than merged, so a retry after a failed save starts again from what the file
  // holds.
  record.notes = std::move(content.notes);
  record.unreadable_file_present = content.verdict == FileVerdict::refused;

  bool changed = false;
  if (legacy_notes != nullptr) {
    for (const auto& [key, text] : *legacy_notes) {
      // Notes from the file come first; legacy notes only fill the room left, and those beyond the
      // limit are passed over.
      if (record.notes.size() >= kMaxPlayerNotes) {
        break;
      }
      // A note already in the record wins over a legacy one with the same key.
      if (!parse_dota_id_key(key) || record.notes.count(key) != 0) {
        continue;
      }
      Result<std::string> normalised = normalize_player_note(text);
      if (!normalised || normalised->empty()) {
        continue;
      }
      // Legacy notes arrive as text without a time, so this word stands where the seconds would
      // be.
      record.notes[key] = StoredNote{std::move(normalised.value()), "legacy"};
      changed = true;
    }
  }
  if (changed) {
    // On failure `loaded` stays false, so the next command reads the file and merges again.
    if (Status saved = save_player_notes_file(context, record, path); !saved) {
      return saved;
    }
  }
  record.loaded = true;
  return {};
}

Status save_player_notes_file(const StoreContext& context, PlayerNotesRecord& record,
                              const platform::Path& path) {
  Result<std::string> bytes = serialize_notes_file(record.notes);
  if (!bytes) {
    return Error{bytes.error()};
  }
  // Checked before any file is touched, and against the limit used for reading; a larger file
  // would be refused at the next load.
  if (bytes->size() > kMaxPlayerNotesFileBytes) {
    return error("player notes store is too large");
  }
  // The old file is kept aside before it is replaced. The flag is cleared only once that has
  // worked, so a failure stops the save and the next save tries again, while later saves do not
  // set aside a file written here.
  if (record.unreadable_file_present) {
    if (Status kept = keep_unreadable_file_aside(context, path); !kept) {
      return kept;
    }
    record.unreadable_file_present = false;
  }
  return replace_file_through_temp(context, path, bytes.value(), kTempTemplate, kNoParent);
}

namespace {

// The state's lock with its record loaded from the file, and the file's path.
struct OpenNotes {
  // Owning the lock ties it to this object's life: a reference from record() must not be used
  // after the object is gone.
  PlayerNotesState::Lock lock;
  platform::Path path;
  PlayerNotesRecord& record() { return *lock; }
};

Result<OpenNotes> open_notes(const StoreContext& context, PlayerNotesState& state,
                             const LegacyNotes* legacy_notes) {
  auto lock = state.lock();
  if (!lock) {
    return error(std::string(kUnavailable));
  }
  Result<platform::Path> path = player_notes_path(context);
  if (!path) {
    return Error{path.error()};
  }
  if (Status loaded = ensure_player_notes_loaded(context, **lock, path.value(), legacy_notes);
      !loaded) {
    return Error{loaded.error()};
  }
  return OpenNotes{std::move(*lock), std::move(path.value())};
}

}  // namespace

Result<nlohmann::json> load_player_notes(const StoreContext& context, PlayerNotesState& state,
                                         const std::optional<LegacyNotes>& legacy_notes) {
  Result<OpenNotes> notes = open_notes(context, state, legacy_notes ? &*legacy_notes : nullptr);
  if (!notes) {
    return Error{notes.error()};
  }
  PlayerNotesRecord& record = notes->record();
  // Starting from an object makes the reply {} rather than null when there are no notes.
  nlohmann::json reply = nlohmann::json::object();
  for (const auto& [key, note] : record.notes) {
    reply[key] = {{"text", note.text}, {"updated_at", note.updated_at}};
  }
  return reply;
}

namespace {

// Sets (a value) or removes (none) one note and writes the file, all under the state's lock.
// A failed write puts the previous note back: the page is told the change was not saved, so
// memory must not keep it either.
Status change_note(const StoreContext& context, PlayerNotesState& state, std::uint32_t dota_id,
                   std::optional<std::string> text) {
  Result<OpenNotes> notes = open_notes(context, state, nullptr);
  if (!notes) {
    return Error{notes.error()};
  }
  PlayerNotesRecord& record = notes->record();
  const platform::Path& path = notes->path;
  const std::string key = std::to_string(dota_id);
  const auto found = record.notes.find(key);
  // A copy, since the entry itself is about to be overwritten or erased.
  std::optional<StoredNote> previous;
  if (found != record.notes.end()) {
    // Only a new key is held to the limit; with the store full, an existing note can still be
    // changed or removed.
    previous = found->second;
  } else if (text && record.notes.size() >= kMaxPlayerNotes) {
    return error("player notes store is full");
  }
  if (text) {
    record.notes[key] = StoredNote{std::move(*text), current_seconds_text(context.clock)};
  } else if (found != record.notes.end()) {
    record.notes.erase(found);
  }
  // Reached even when there was no note to remove, so that case writes the file too.
  if (Status saved = save_player_notes_file(context, record, path); !saved) {
    // The old note returns with its old time. Without one the key is erased, which undoes an
    // insertion and does nothing after removing an absent note.
    if (previous) {
      record.notes[key] = std::move(*previous);
    } else {
      record.notes.erase(key);
    }
    return saved;
  }
  return {};
}

}  // namespace

Status save_player_note(const StoreContext& context, PlayerNotesState& state, std::uint32_t dota_id,
                        std::string_view text) {
  if (dota_id == 0) {
    return error(std::string(kInvalidDotaId));
  }
  // Checked before the lock is taken, so invalid text fails without loading the file.
  Result<std::string> normalised = normalize_player_note(text);
  if (!normalised) {
    return Error{normalised.error()};
  }
  // Text that trims to nothing, such as "   ", removes the note instead of storing an empty one.
  if (normalised->empty()) {
    return change_note(context, state, dota_id, std::nullopt);
  }
  return change_note(context, state, dota_id, std::move(normalised.value()));
}

Status delete_player_note(const StoreContext& context, PlayerNotesState& state,
                          std::uint32_t dota_id) {
  if (dota_id == 0) {
    return error(std::string(kInvalidDotaId));
  }
  return change_note(context, state, dota_id, std::nullopt);
}

}  // namespace orlu::stores
