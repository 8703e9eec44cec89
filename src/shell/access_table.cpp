/*
 * Turns permission manifests and grants into a lookup table, then decides from it whether a call
 * may run. Resolving expands each granted identifier into command keys and files a grant under
 * each key, as allowed or denied. Checking looks up the same key and matches the caller's context
 * and window label, with denials read first. Both halves depend on command_key's format, so a
 * caller must pass keys built the same way.
 */
#include "shell/access_table.h"

#include <algorithm>
#include <set>

#include "shell/glob_pattern.h"

namespace orlu::shell {
namespace {

struct ResolvedPermission {
  std::string key;
  bool allow = true;
};

// Underscores become hyphens: "allow" with "set_title" gives "allow-set-title".
std::string permission_name(std::string_view verb, std::string_view command) {
  std::string name = std::string(verb) + "-" + std::string(command);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

class Resolver {
 public:
  // Keeps pointers into the manifests, so the vector must outlive the resolver and stay unchanged.
  explicit Resolver(const std::vector<PermissionManifest>& manifests) {
    for (const PermissionManifest& manifest : manifests) {
      by_name_.emplace(manifest.name, &manifest);
    }
  }

  // Appends the commands that permission `identifier` allows or denies.
  Status expand(const std::string& identifier, std::vector<ResolvedPermission>& out) {
    // Splits at the last colon because a manifest name may hold colons itself:
    // "core:window:default" gives "core:window" and "default".
    const std::size_t colon = identifier.rfind(':');
    if (colon == std::string::npos) {
      return error("permission without a manifest: " + identifier);
    }
    const auto found = by_name_.find(identifier.substr(0, colon));
    if (found == by_name_.end()) {
      return error("unknown permission manifest: " + identifier);
    }
    const PermissionManifest& manifest = *found->second;
    const std::string local = identifier.substr(colon + 1);
    if (local == "default") {
      // A set that is still being expanded higher up the recursion means a cycle, which would
      // otherwise recurse without end.
      if (!expanding_.insert(identifier).second) {
        return error("default sets include each other: " + identifier);
      }
      for (const std::string& entry : manifest.default_set) {
        // An entry without a colon belongs to this manifest: "allow-close" inside "core:window" is
        // expanded as "core:window:allow-close".
        const bool qualified = entry.find(':') != std::string::npos;
        Status status = expand(qualified ? entry : manifest.name + ":" + entry, out);
        if (!status) {
          return status;
        }
      }
      // Taken out once done, so two sets may both include this one without being reported as a
      // cycle.
      expanding_.erase(identifier);
      return {};
    }
    for (const std::string& command : manifest.commands) {
      for (const bool allow : {true, false}) {
        // Compares names built from the commands, since a hyphenated name does not tell which
        // hyphens were underscores.
        if (local == permission_name(allow ? "allow" : "deny", command)) {
          out.push_back({command_key(manifest.name, command), allow});
          return {};
        }
      }
    }
    return error("unknown permission: " + identifier);
  }

 private:
  std::map<std::string, const PermissionManifest*, std::less<>> by_name_;
  std::set<std::string> expanding_;
};

// The context must be equal and at least one window pattern must match, so a grant without windows
// matches no call.
bool grant_matches(const CommandGrant& grant, const CallOrigin& origin) {
  return grant.context == origin.context &&
         std::any_of(grant.windows.begin(), grant.windows.end(), [&](const std::string& pattern) {
           return glob_matches(pattern, origin.window_label);
         });
}

}  // namespace

std::string command_key(std::string_view manifest, std::string_view command) {
  // The prefix is dropped from the key: "core:window" and "close" give "plugin:window|close".
  constexpr std::string_view core_prefix = "core:";
  if (manifest.substr(0, core_prefix.size()) == core_prefix) {
    manifest.remove_prefix(core_prefix.size());
  }
  return "plugin:" + std::string(manifest) + "|" + std::string(command);
}

Result<AccessTable> resolve_access_table(const std::vector<PermissionManifest>& manifests,
                                         const std::vector<GrantSet>& grants) {
  AccessTable table;
  for (const PermissionManifest& manifest : manifests) {
    for (const std::string& command : manifest.commands) {
      table.known_commands.push_back(command_key(manifest.name, command));
    }
  }
  // Sorting brings equal keys together, which adjacent_find needs. Comparing keys also catches a
  // clash between manifests "core:x" and "x" that name the same command.
  std::sort(table.known_commands.begin(), table.known_commands.end());
  if (std::adjacent_find(table.known_commands.begin(), table.known_commands.end()) !=
      table.known_commands.end()) {
    return error("a command is named twice in the permission manifests");
  }

  Resolver resolver(manifests);
  std::uint64_t next_scope_id = 1;
  for (const GrantSet& set : grants) {
    for (const std::string& pattern : set.windows) {
      if (!is_valid_glob(pattern)) {
        return error("invalid window pattern: " + pattern);
      }
    }
    for (const PermissionGrant& permission : set.permissions) {
      std::vector<ResolvedPermission> resolved;
      Status status = resolver.expand(permission.identifier, resolved);
      if (!status) {
        return Error{status.error()};
      }
      for (const ResolvedPermission& entry : resolved) {
        CommandGrant grant{set.windows, {}, set.context, std::nullopt};
        // Each resolved command takes its own scope id and copy of the URL list: a permission with
        // URLs that expands to three commands uses three ids. Without URLs the id stays empty.
        if (!permission.allow.empty()) {
          grant.scope_id = next_scope_id++;
          table.scopes.emplace(*grant.scope_id, UrlScope{permission.allow, {}});
        }
        (entry.allow ? table.allowed : table.denied)[entry.key].push_back(std::move(grant));
      }
    }
  }
  return table;
}

// The returned pointer refers into the table and holds only while the table lives unchanged.
Result<const CommandGrant*> check_access(const AccessTable& table, std::string_view key,
                                         const CallOrigin& origin) {
  const auto refusal = [&] { return error(std::string(key) + " not allowed"); };
  // One matching denial refuses the call whatever the allowed grants say, and regardless of the
  // order in which the sets were given.
  if (const auto denied = table.denied.find(key); denied != table.denied.end()) {
    for (const CommandGrant& grant : denied->second) {
      if (grant_matches(grant, origin)) {
        return refusal();
      }
    }
  }
  const auto allowed = table.allowed.find(key);
  if (allowed == table.allowed.end()) {
    return refusal();
  }
  // The first match in grant order is returned, so its scope id reaches the caller even if a later
  // grant matches too.
  for (const CommandGrant& grant : allowed->second) {
    if (grant_matches(grant, origin)) {
      return &grant;
    }
  }
  return refusal();
}

}  // namespace orlu::shell
