/*
 * Builds and recognises the file names the local stores use around a write. A save fills a name
 * template with the process ID and a fresh UUID, then hands target, content and name to the atomic
 * replace. The clean-up applies the same template backwards to get the process ID out of a
 * leftover's name, so the two directions must agree or leftovers would no longer be matched. A
 * file that cannot be read is renamed under a fresh UUID. When no UUID can be made, the error is
 * returned before any file is changed.
 */
#include "stores/store_context.h"

#include <algorithm>
#include <optional>
#include <string>

#include "support/decimal.h"
#include "support/uuid.h"

#include "platform/atomic_file.h"
#include "platform/leftover_files.h"

namespace orlu::stores {

StoreContext real_store_context() {
  return StoreContext{platform::real_file_system(),   platform::real_environment(),
                      platform::real_random(),        platform::real_clock(),
                      platform::current_process_id(), platform::real_process_table()};
}

std::string fill_name_template(std::string_view text_template, std::string_view first,
                               std::string_view second) {
  std::string out;
  out.reserve(text_template.size() + first.size() + second.size());
  int filled = 0;
  for (std::size_t i = 0; i < text_template.size(); ++i) {
    // Only the template is scanned, so a "{}" inside an inserted value stays as it is: "a-{}-{}"
    // with "7" and "x" gives "a-7-x".
    if (filled < 2 && text_template.substr(i, 2) == "{}") {
      out += filled == 0 ? first : second;
      ++filled;
      ++i;
      continue;
    }
    out.push_back(text_template[i]);
  }
  return out;
}

Result<platform::Path> unreadable_aside_path(const StoreContext& context,
                                             const platform::Path& path) {
  Result<Uuid> fresh = platform::random_uuid_v4(context.random);
  if (!fresh) {
    return Error{fresh.error()};
  }
  platform::Path aside = path;
  aside += ".unreadable-" + format_uuid(fresh.value());
  return aside;
}

Status keep_unreadable_file_aside(const StoreContext& context, const platform::Path& path) {
  if (!context.files.exists(path)) {
    return {};
  }
  Result<platform::Path> aside = unreadable_aside_path(context, path);
  if (!aside) {
    return Error{aside.error()};
  }
  return context.files.rename_replacing(path, aside.value());
}

namespace {

// The process ID in a name that `temp_template` gives ("{}" the ID, then "{}" a UUID).
std::optional<std::uint32_t> temp_file_process(std::string_view name,
                                               std::string_view temp_template) {
  const std::size_t first = temp_template.find("{}");
  const std::size_t second = temp_template.find("{}", first + 2);
  if (first == std::string_view::npos || second == std::string_view::npos)
    return std::nullopt;
  const std::string_view prefix = temp_template.substr(0, first);
  const std::string_view middle = temp_template.substr(first + 2, second - first - 2);
  const std::string_view suffix = temp_template.substr(second + 2);
  constexpr std::size_t kUuidChars = 36;
  // The extra 1 demands at least one character for the process ID. The length check also keeps
  // prefix and suffix from overlapping, so the substr lengths below cannot wrap.
  if (!name.starts_with(prefix) || !name.ends_with(suffix) ||
      name.size() < prefix.size() + middle.size() + kUuidChars + suffix.size() + 1)
    return std::nullopt;
  std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Taken from the end, since the UUID has a fixed width and the process ID does not: with "-" as
  // the middle, "42-" and 36 characters leave "42".
  const std::string_view uuid = rest.substr(rest.size() - kUuidChars);
  rest.remove_suffix(kUuidChars);
  if (!rest.ends_with(middle))
    return std::nullopt;
  rest.remove_suffix(middle.size());
  const std::optional<Uuid> parsed = parse_uuid(uuid);
  // parse_unsigned_decimal accepts a leading "+", which std::to_string does not write for a
  // process ID.
  const bool digits_only =
      std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Formatting the UUID again must give the same text, so a name with another spelling of it is
  // left alone.
  if (!parsed || format_uuid(*parsed) != uuid || !digits_only)
    return std::nullopt;
  return parse_unsigned_decimal<std::uint32_t>(rest);
}

}  // namespace

void remove_stale_temp_files(const StoreContext& context, const platform::Path& folder,
                             std::string_view temp_template) {
  platform::remove_leftovers_of_ended_processes(
      context.files, context.processes, context.process_id, folder,
      [temp_template](std::string_view name) { return temp_file_process(name, temp_template); });
}

Status replace_file_through_temp(const StoreContext& context, const platform::Path& target,
                                 std::string_view content, std::string_view temp_template,
                                 std::string_view no_parent_message) {
  if (target.parent_path().empty()) {
    return error(std::string(no_parent_message));
  }
  Result<Uuid> fresh = platform::random_uuid_v4(context.random);
  if (!fresh) {
    return Error{fresh.error()};
  }
  const std::string temp_name = fill_name_template(
      temp_template, std::to_string(context.process_id), format_uuid(fresh.value()));
  return platform::replace_file_atomically(context.files, target, content, temp_name,
                                           no_parent_message);
}

}  // namespace orlu::stores
