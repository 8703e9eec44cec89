// The configuration documents of config/, compiled in as text by the build.
#pragma once

#include <span>
#include <string_view>

namespace orlu::shell {

std::string_view app_config_document();                             // config/app.json
std::span<const std::string_view> permission_manifest_documents();  // config/permissions/modules
std::string_view window_grants_document();  // config/permissions/main-window.json

}  // namespace orlu::shell
