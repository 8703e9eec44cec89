/*
 * Reads permission manifests and grant sets from JSON text into the access table's types. Both
 * parsers check the shape of a value before they read it and stop at the first fault with a
 * "permission data" error, so no partly filled result is handed out. text_list serves the string
 * lists of both, and replace_placeholder puts the service origin into the allowed URLs.
 */
#include "shell/permission_documents.h"

#include <nlohmann/json.hpp>

namespace orlu::shell {
namespace {

using nlohmann::json;

// A missing key and a value of another type give the same error, while an empty list is accepted.
// One item that is not a string fails the whole list.
Result<std::vector<std::string>> text_list(const json& document, const char* key) {
  const auto found = document.find(key);
  if (found == document.end() || !found->is_array()) {
    return error(std::string("permission data: \"") + key + "\" must be a list");
  }
  std::vector<std::string> out;
  for (const json& item : *found) {
    if (!item.is_string()) {
      return error(std::string("permission data: \"") + key + "\" must hold texts");
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::string replace_placeholder(std::string text, std::string_view origin) {
  constexpr std::string_view placeholder = "{service_origin}";
  if (const std::size_t at = text.find(placeholder); at != std::string::npos) {
    text.replace(at, placeholder.size(), origin);
  }
  return text;
}

}  // namespace

Result<PermissionManifest> parse_permission_manifest(std::string_view json_text) {
  // With exceptions turned off, malformed JSON yields a discarded value, which is not an object
  // and so fails the test below. The order of that test matters too: operator[] on a const
  // document requires the key to exist.
  const json document = json::parse(json_text, nullptr, false);
  if (!document.is_object() || !document.contains("manifest") ||
      !document["manifest"].is_string()) {
    return error("permission data: a manifest needs a \"manifest\" name");
  }
  auto commands = text_list(document, "commands");
  auto default_set = text_list(document, "default");
  // Both lists have been read by now, but when both are faulty the error for "commands" is the one
  // reported.
  if (!commands) {
    return Error{commands.error()};
  }
  if (!default_set) {
    return Error{default_set.error()};
  }
  return PermissionManifest{document["manifest"].get<std::string>(), std::move(*commands),
                            std::move(*default_set)};
}

Result<GrantSet> parse_grant_set(std::string_view json_text, std::string_view service_origin) {
  const json document = json::parse(json_text, nullptr, false);
  if (!document.is_object()) {
    return error("permission data: grants must be an object");
  }
  GrantSet set;
  auto windows = text_list(document, "windows");
  if (!windows) {
    return Error{windows.error()};
  }
  set.windows = std::move(*windows);
  // A missing context counts as "local"; a text other than the two known ones is refused, not
  // defaulted.
  const std::string context = document.value("context", std::string("local"));
  if (context != "local" && context != "remote") {
    return error("permission data: unknown context " + context);
  }
  set.context = context == "local" ? ExecutionContext::local : ExecutionContext::remote;
  const auto permissions = document.find("permissions");
  if (permissions == document.end() || !permissions->is_array()) {
    return error("permission data: \"permissions\" must be a list");
  }
  for (const json& item : *permissions) {
    PermissionGrant grant;
    // A plain text is short for a permission without URLs: its `allow` stays empty, just as for an
    // object that has no "allow" key.
    if (item.is_string()) {
      grant.identifier = item.get<std::string>();
    } else if (item.is_object() && item.contains("identifier") && item["identifier"].is_string()) {
      grant.identifier = item["identifier"].get<std::string>();
      for (const json& entry : item.value("allow", json::array())) {
        if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string()) {
          return error("permission data: an allow entry needs a \"url\"");
        }
        grant.allow.push_back(
            {replace_placeholder(entry["url"].get<std::string>(), service_origin)});
      }
    } else {
      return error("permission data: a permission is a text or an object with \"identifier\"");
    }
    // Grants keep the order of the document, and repeated identifiers are not merged.
    set.permissions.push_back(std::move(grant));
  }
  return set;
}

}  // namespace orlu::shell
