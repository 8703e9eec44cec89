// Fuzz target: any bytes as the notes file "player-notes.v1.json". Loading must keep only valid
// notes (a Dota ID key, a normalised text that is not empty, at most the file's note count),
// and the file written from them must load again as the same notes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "stores/player_notes.h"
#include "stores/store_context.h"

namespace {

using namespace orlu::stores;

// A folder of its own for the file, removed at exit.
struct ScratchFolder {
  ScratchFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "orlu-notes-fuzz-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr)
      std::abort();
    path = name;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

NotesMap load(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code ignored;
  std::filesystem::remove_all(file.parent_path(), ignored);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  PlayerNotesRecord record;
  if (!ensure_player_notes_loaded(real_store_context(), record, file, nullptr) || !record.loaded)
    std::abort();  // reading a file never fails the load
  return record.notes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScratchFolder scratch;
  const std::filesystem::path file = scratch.path / "store" / std::string(kPlayerNotesFileName);
  const NotesMap notes = load(file, std::string_view(reinterpret_cast<const char*>(data), size));
  if (notes.size() > kMaxPlayerNotes)
    std::abort();
  for (const auto& [key, note] : notes) {
    const auto text = normalize_player_note(note.text);
    if (!parse_dota_id_key(key) || note.text.empty() || !text || *text != note.text)
      std::abort();
  }
  const auto written = serialize_notes_file(notes);
  if (!written || load(file, *written) != notes)
    std::abort();  // what is written does not read back
  return 0;
}
