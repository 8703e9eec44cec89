// Reading of the permission data in config/permissions/: one manifest per module and the
// grants of the main window.
#pragma once

#include <string_view>

#include "shell/access_table.h"
#include "support/result.h"

namespace orlu::shell {

// {"manifest": name, "commands": [...], "default": [...]}.
Result<PermissionManifest> parse_permission_manifest(std::string_view json_text);

// {"windows": [...], "context": "local"|"remote", "permissions": [identifier or
// {"identifier", "allow": [{"url"}]}]}; "{service_origin}" in a URL becomes `service_origin`.
Result<GrantSet> parse_grant_set(std::string_view json_text, std::string_view service_origin);

}  // namespace orlu::shell
