// Which of the shell's own commands ("plugin:" + module + "|" + command) the page may call,
// from which window and context, with which URL scope. Resolved once from manifest data.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/url_scope.h"
#include "support/result.h"

namespace orlu::shell {

// One module's command vocabulary. Every command C has the permissions "allow-C" and "deny-C"
// (underscores as hyphens); `default_set` lists permission identifiers ("allow-x", or for the
// umbrella manifest "core" other manifests' sets, "core:path:default").
struct PermissionManifest {
  std::string name;  // "core:window", "http", ...
  std::vector<std::string> commands;
  std::vector<std::string> default_set;
};

// A permission granted to windows: "core:window:allow-hide", "http:default", with the URL
// allow entries it carries for its commands.
struct PermissionGrant {
  std::string identifier;
  std::vector<UrlScopeEntry> allow;
};

enum class ExecutionContext { local, remote };

// What one window may call: window label patterns, the context, and the granted permissions.
struct GrantSet {
  std::vector<std::string> windows;
  ExecutionContext context = ExecutionContext::local;
  std::vector<PermissionGrant> permissions;
};

struct CommandGrant {
  std::vector<std::string> windows;   // glob patterns over window labels
  std::vector<std::string> webviews;  // glob patterns over web-view labels (unused: empty)
  ExecutionContext context = ExecutionContext::local;
  std::optional<std::uint64_t> scope_id;
};

struct AccessTable {
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
  std::map<std::uint64_t, UrlScope> scopes;
  // Every command key a manifest names, granted or not.
  std::vector<std::string> known_commands;
};

// "plugin:" + module + "|" + command, where a "core:x" manifest's module is "x".
std::string command_key(std::string_view manifest, std::string_view command);

// Expands the grants over the manifests into the table. Fails on an unknown manifest or
// permission, a cycle of default sets, or a window pattern that is not a valid glob.
Result<AccessTable> resolve_access_table(const std::vector<PermissionManifest>& manifests,
                                         const std::vector<GrantSet>& grants);

// Who calls: the label of the calling page's window and whether the page is our own.
struct CallOrigin {
  std::string window_label;
  ExecutionContext context = ExecutionContext::local;
};

// The grant that lets `origin` call `key` (denials win), or the refusal text.
Result<const CommandGrant*> check_access(const AccessTable& table, std::string_view key,
                                         const CallOrigin& origin);

}  // namespace orlu::shell
