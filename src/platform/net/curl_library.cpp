/*
 * Loads libcurl with dlopen, fills one table of function pointers from it, sets the library up and
 * hands out a pointer to that table. The outcome sits in a function-local static, whose
 * initialisation C++ runs once even when several threads arrive together, so a failed load is
 * remembered just like a good one and not tried again.
 */
#include "platform/net/curl_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace orlu::platform {
namespace {

// libcurl's name as the loader knows it: its interface has kept this number since 2006.
constexpr const char* kCurlLibraryName = "libcurl.so.4";

// The pointer type is deduced from `into`, so each symbol is cast to the type its destination
// declares. On failure `into` keeps its value and `missing` takes the symbol's name.
template <class Function>
bool resolve(void* library, const char* name, Function& into, std::string& missing) {
  void* address = ::dlsym(library, name);
  if (address == nullptr) {
    missing = name;
    return false;
  }
  into = reinterpret_cast<Function>(address);
  return true;
}

Result<const CurlLibrary*> load() {
  // Never closed: the handles and OpenSSL's own state live as long as the process.
  void* library = ::dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    return error(std::string("cannot load ") + kCurlLibraryName +
                 (reason != nullptr ? std::string(": ") + reason : std::string()));
  }
  // Static, because the pointer returned at the end has to outlive this call.
  static CurlLibrary curl;
  CURLcode (*global_init)(long) = nullptr;
  curl_version_info_data* (*version_info)(CURLversion) = nullptr;
  std::string missing;
  // The chain stops at the first symbol not found, so the error names that one and a partly filled
  // table is not handed out.
  if (!resolve(library, "curl_global_init", global_init, missing) ||
      !resolve(library, "curl_version_info", version_info, missing) ||
      !resolve(library, "curl_easy_init", curl.easy_init, missing) ||
      !resolve(library, "curl_easy_setopt", curl.easy_setopt, missing) ||
      !resolve(library, "curl_easy_perform", curl.easy_perform, missing) ||
      !resolve(library, "curl_easy_reset", curl.easy_reset, missing) ||
      !resolve(library, "curl_easy_cleanup", curl.easy_cleanup, missing) ||
      !resolve(library, "curl_easy_strerror", curl.easy_strerror, missing) ||
      !resolve(library, "curl_slist_append", curl.slist_append, missing) ||
      !resolve(library, "curl_slist_free_all", curl.slist_free_all, missing)) {
    return error(std::string(kCurlLibraryName) + " lacks " + missing);
  }
  if (const CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return error(std::string("cannot set up ") + kCurlLibraryName + " (error " +
                 std::to_string(static_cast<int>(code)) + ")");
  }
  // The folder's name is reported from the ninth version of this record on (curl 7.70).
  const curl_version_info_data* version = version_info(CURLVERSION_NOW);
  std::error_code unreadable;
  // The age is tested before capath because the record of an older library ends before that field.
  // The error_code overload makes an unreadable folder count as missing instead of throwing.
  if (version != nullptr && version->age >= CURLVERSION_NINTH && version->capath != nullptr &&
      std::filesystem::is_directory(version->capath, unreadable)) {
    curl.ca_directory = version->capath;
  }
  return &curl;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static const Result<const CurlLibrary*> loaded = load();
  return loaded;
}

}  // namespace orlu::platform
