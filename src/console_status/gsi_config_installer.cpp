/*
 * Keeps a game-state configuration file in place below the game's folder: it creates the file,
 * rewrites it when its values no longer fit, and removes a legacy file with known contents.
 * ensure_gsi_config drives this and may be called on every probe, because GsiConfigState remembers
 * per installation when it last checked and whether the work is settled. The own file is dealt
 * with before the legacy one, so nothing is removed until a usable replacement exists. Reads pass
 * a size and a UTF-8 check before parsing, and writes replace the file in one step.
 */
#include "console_status/gsi_config_installer.h"

#include "platform/atomic_file.h"
#include "platform/environment.h"
#include "support/diagnostics.h"
#include "support/utf8.h"

namespace orlu::console_status {

// This text must pass the test in check_own_file: its root name, "uri" and three data keys have to
// agree with kGsiConfigRootName, kGsiEndpointUri and gsi_config_is_current. Otherwise a freshly
// written file would be repaired again at the next check.
const std::string_view kGsiConfigText =
    "\"ORLU Game State Integration\"\n"
    "{\n"
    "    \"uri\"       \"http://127.0.0.1:7800/gsi/\"\n"
    "    \"timeout\"   \"5.0\"\n"
    "    \"heartbeat\" \"30.0\"\n"
    "    \"data\"\n"
    "    {\n"
    "        \"provider\" \"1\"\n"
    "        \"map\"      \"1\"\n"
    "        \"player\"   \"1\"\n"
    "    }\n"
    "}\n";

namespace {

enum class Outcome { ready, created, repaired, error };

std::string_view outcome_word(Outcome outcome) {
  switch (outcome) {
    case Outcome::ready:
      return "ready";
    case Outcome::created:
      return "created";
    case Outcome::repaired:
      return "repaired";
    case Outcome::error:
      break;
  }
  return "error";
}

Result<KeyValuesDocument> read_document(const platform::Path& path, platform::FileSystem& fs) {
  Result<std::string> text = read_gsi_config_text(path, fs);
  if (!text) {
    return error(text.error());
  }
  return parse_keyvalues(*text);
}

// A file that cannot be read or parsed is rewritten like one with wrong values. A changed
// "timeout" or an added key does not matter here, so such an edit by the user survives.
Outcome check_own_file(const platform::Path& own, platform::FileSystem& fs) {
  if (!fs.exists(own)) {
    return write_gsi_config(own, fs) ? Outcome::created : Outcome::error;
  }
  const Result<KeyValuesDocument> document = read_document(own, fs);
  if (document && document->root_name() == kGsiConfigRootName && gsi_config_is_current(*document)) {
    return Outcome::ready;
  }
  return write_gsi_config(own, fs) ? Outcome::repaired : Outcome::error;
}

// Only the file exactly as the earlier release wrote it is ours to remove.
bool is_former_layout(const platform::Path& legacy, platform::FileSystem& fs) {
  if (!fs.exists(legacy)) {
    return false;
  }
  const Result<KeyValuesDocument> document = read_document(legacy, fs);
  if (!document || document->root_name() != kLegacyGsiConfigRootName) {
    return false;
  }
  // Stricter than the test for the own file: one edited value, such as a "heartbeat" of "10.0",
  // marks the file as the user's and it stays.
  return gsi_config_is_current(*document) && find_keyvalue(*document, {"timeout"}) == "5.0" &&
         find_keyvalue(*document, {"heartbeat"}) == "30.0" &&
         !gsi_data_key_disabled(*document, {"allplayers", "hero", "abilities", "items", "buildings",
                                            "draft", "minimap"});
}

std::string restart_text(bool game_running) {
  return game_running ? "true" : "false";
}

}  // namespace

platform::Path gsi_config_folder(const platform::Path& installation_folder) {
  return installation_folder / "game" / "dota" / "cfg" / "gamestate_integration";
}

void ensure_gsi_config(GsiConfigState& state,
                       const std::optional<platform::Path>& installation_folder, bool game_running,
                       std::chrono::steady_clock::time_point now, platform::FileSystem& fs) {
  if (!installation_folder) {
    // Clearing the state makes the same folder count as new when it is found again.
    state = GsiConfigState{};
    return;
  }
  // The new state has no last check, so another installation is examined at once instead of
  // waiting for the interval.
  if (!state.root || *state.root != *installation_folder) {
    state = GsiConfigState{installation_folder, std::nullopt, false};
  }
  if (state.settled) {
    return;
  }
  // This wait applies to unsettled work, that is, after a failed write or a failed removal of the
  // legacy file.
  if (state.last_check && std::chrono::duration_cast<std::chrono::seconds>(
                              now - *state.last_check) < kGsiConfigRecheckInterval) {
    return;
  }
  state.last_check = now;

  const platform::Path folder = gsi_config_folder(*installation_folder);
  const platform::Path own = folder / std::string(kGsiConfigFileName);
  const Outcome outcome = check_own_file(own, fs);
  // Returns with `settled` still false, so the write is tried again after the interval, and the
  // legacy file is left alone until then.
  if (outcome == Outcome::error) {
    write_diagnostic_line("GSI_CONFIG status=error reason=write_failed");
    return;
  }
  // With a legacy file in play the first line names the outcome without restart_required.
  const std::string restart = restart_text(game_running);
  const std::string status_word(outcome_word(outcome));
  const platform::Path legacy = folder / std::string(kLegacyGsiConfigFileName);
  if (is_former_layout(legacy, fs)) {
    write_diagnostic_line("GSI_CONFIG status=" + status_word + " path=" + own.string());
    // A failed removal also leaves the state unsettled, and the next attempt goes through the
    // whole check again, including the own file.
    if (fs.remove_file(legacy)) {
      write_diagnostic_line("GSI_CONFIG legacy_cleanup=removed restart_required=" + restart +
                            " path=" + legacy.string());
      state.settled = true;
    } else {
      write_diagnostic_line(
          "GSI_CONFIG legacy_cleanup=failed reason=remove_failed duplicate_risk=true "
          "restart_required=" +
          restart + " path=" + legacy.string());
    }
    return;
  }
  if (outcome == Outcome::ready) {
    write_diagnostic_line("GSI_CONFIG status=ready path=" + own.string());
  } else {
    write_diagnostic_line("GSI_CONFIG status=" + status_word + " restart_required=" + restart +
                          " path=" + own.string());
  }
  // From here on the files are not looked at again until the installation folder changes or is
  // lost.
  state.settled = true;
}

Result<std::string> read_gsi_config_text(const platform::Path& path, platform::FileSystem& fs) {
  if (!fs.exists(path)) {
    return error("config not found");
  }
  Result<std::string> bytes = fs.read_file(path, kGsiConfigMaxBytes);
  // Depends on the exact wording of the platform's error; any other text is passed on unchanged.
  if (!bytes) {
    // The platform's size refusal also covers a file that grew past the limit while read.
    return error(bytes.error() == "file is too large" ? "config too large" : bytes.error());
  }
  if (!utf8::is_valid(*bytes)) {
    return error("config is not UTF-8");
  }
  return bytes;
}

bool gsi_config_is_current(const KeyValuesDocument& document) {
  return find_keyvalue(document, {"uri"}) == kGsiEndpointUri &&
         !gsi_data_key_disabled(document, {"provider", "map", "player"});
}

// Any value other than exactly "1" counts as disabled, so "0" and "true" both do. An empty list of
// keys gives false.
bool gsi_data_key_disabled(const KeyValuesDocument& document,
                           std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    if (find_keyvalue(document, {"data", key}) != "1") {
      return true;
    }
  }
  return false;
}

// Writes the fixed text through a temporary file named after the target and the process ID, such
// as ".name.4242.tmp", so two running processes do not share one.
Status write_gsi_config(const platform::Path& path, platform::FileSystem& fs) {
  const platform::Path parent = path.parent_path();
  // A bare file name has an empty parent and is refused before anything is touched.
  if (parent.empty()) {
    return error("missing parent");
  }
  const std::string name = path.filename().string();
  const std::string pid = std::to_string(platform::current_process_id());
  const std::string temp_name = "." + name + "." + pid + ".tmp";
  // A backup of an earlier interrupted run is cleared too; the replacement itself needs none,
  // since renaming over the file swaps it in one step and a failure leaves it untouched.
  for (const std::string& leftover : {temp_name, "." + name + "." + pid + ".bak"}) {
    if (fs.exists(parent / leftover)) {
      (void)fs.remove_file(parent / leftover);
    }
  }
  return platform::replace_file_atomically(fs, path, kGsiConfigText, temp_name, "missing parent");
}

}  // namespace orlu::console_status
