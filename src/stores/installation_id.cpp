#include "stores/installation_id.h"

#include "support/unicode_text.h"
#include "support/utf8.h"
#include "support/uuid.h"

namespace orlu::stores {
namespace {

constexpr std::string_view kTempTemplate = ".installation-id-{}-{}.tmp";
constexpr std::string_view kNoParent = "installation ID path has no parent";
// The file holds 37 bytes, but white space around the ID is allowed; a file beyond this is
// refused as unreadable (and kept) rather than read without bound.
constexpr std::size_t kMaxIdFileBytes = 1024 * 1024;
constexpr std::string_view kUnreadableFile = "installation ID file unreadable: ";

}  // namespace

std::optional<std::string> normalize_installation_id(std::string_view text) {
  if (!utf8::is_valid(text)) {
    return std::nullopt;
  }
  const std::string_view trimmed = trim(text);
  const std::optional<Uuid> uuid = parse_uuid(trimmed);
  if (!uuid) {
    return std::nullopt;
  }
  const int version = uuid_version(*uuid);
  if (version < 1 || version > 5) {
    return std::nullopt;
  }
  std::string formatted = format_uuid(*uuid);
  // The parser also takes braced, URN and 32-digit forms; only the hyphenated one counts.
  if (trimmed.size() != formatted.size() || !equals_ignore_ascii_case(trimmed, formatted)) {
    return std::nullopt;
  }
  return formatted;
}

Result<std::string> initialize_installation_id(const StoreContext& context,
                                               InstallationIdState& state,
                                               const std::optional<std::string>& legacy_id) {
  auto lock = state.lock();
  if (!lock) {
    return error("installation ID state unavailable");
  }
  std::optional<std::string>& known = **lock;
  if (known) {
    if (std::optional<std::string> id = normalize_installation_id(*known)) {
      return std::move(*id);
    }
  }

  Result<platform::Path> folder = platform::application_data_directory(context.environment);
  if (!folder) {
    return Error{folder.error()};
  }
  const platform::Path path = folder.value() / std::string(kInstallationIdFileName);
  remove_stale_temp_files(context, folder.value(), kTempTemplate);
  // A file that reads but holds no ID of the normalised form may still carry the user's
  // identity in another form (a byte-order mark, braces, a newer UUID version): a copy of it is
  // kept beside it before the new ID replaces it. A blank one holds nothing to keep.
  std::optional<std::string> keep_aside;
  if (Result<std::string> stored = context.files.read_file(path, kMaxIdFileBytes)) {
    if (std::optional<std::string> id = normalize_installation_id(stored.value())) {
      known = *id;
      return std::move(*id);
    }
    if (!trim(stored.value()).empty()) {
      keep_aside = std::move(stored.value());
    }
  } else if (context.files.exists(path)) {
    // The file may hold the user's ID: never replace what could not be read.
    return error(std::string(kUnreadableFile) + stored.error());
  }

  std::string candidate;
  if (std::optional<std::string> legacy =
          legacy_id ? normalize_installation_id(*legacy_id) : std::nullopt) {
    candidate = std::move(*legacy);
  } else {
    Result<Uuid> fresh = platform::random_uuid_v4(context.random);
    if (!fresh) {
      return Error{fresh.error()};
    }
    candidate = format_uuid(fresh.value());
  }
  std::optional<std::string> id = normalize_installation_id(candidate);
  if (!id) {
    return error("generated installation ID is invalid");
  }
  if (keep_aside) {
    Result<platform::Path> aside = unreadable_aside_path(context, path);
    if (!aside) {
      return Error{aside.error()};
    }
    if (Status kept = replace_file_through_temp(context, aside.value(), *keep_aside, kTempTemplate,
                                                kNoParent);
        !kept) {
      return Error{kept.error()};
    }
  }
  if (Status written =
          replace_file_through_temp(context, path, *id + "\n", kTempTemplate, kNoParent);
      !written) {
    return Error{written.error()};
  }
  known = *id;
  return std::move(*id);
}

}  // namespace orlu::stores
