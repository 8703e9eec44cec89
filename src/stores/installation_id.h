// The installation's stable identifier, kept in the file "installation-id" in the application
// data directory and in `InstallationIdState`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "stores/store_context.h"
#include "support/guarded.h"
#include "support/result.h"

namespace orlu::stores {

inline constexpr std::string_view kInstallationIdFileName = "installation-id";

// Managed for the life of the process: the normalised ID once known, absent at start.
class InstallationIdState : public Guarded<std::optional<std::string>> {};

// The lower-case hyphenated form of a text that holds exactly one UUID of version 1 to 5 in the
// 36-character hyphenated form (surrounding white space and letter case aside), else nothing.
std::optional<std::string> normalize_installation_id(std::string_view text);

// Command body: the ID already known, else the file's, else the page's `legacy_id`, else a new
// random one; the file is written only when the ID did not come from it. Holds the state's lock
// for the whole call, file access included.
Result<std::string> initialize_installation_id(const StoreContext& context,
                                               InstallationIdState& state,
                                               const std::optional<std::string>& legacy_id);

}  // namespace orlu::stores
