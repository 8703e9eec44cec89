#include "stores/store_context.h"

#include <string>

#include "platform/atomic_file.h"

namespace orlu::stores {

StoreContext real_store_context() {
  return StoreContext{platform::real_file_system(), platform::real_environment(),
                      platform::real_random(), platform::real_clock(),
                      platform::current_process_id()};
}

std::string fill_name_template(std::string_view text_template, std::string_view first,
                               std::string_view second) {
  std::string out;
  out.reserve(text_template.size() + first.size() + second.size());
  int filled = 0;
  for (std::size_t i = 0; i < text_template.size(); ++i) {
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
