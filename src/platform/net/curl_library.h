// libcurl, loaded at the first exchange instead of with the program. With it come OpenSSL,
// GnuTLS and a dozen more libraries, whose symbols the loader would otherwise bind at every start
// before the window can open; most runs make their first request only after the page is up.
#pragma once

#include <curl/curl.h>

#include <string>

#include "support/result.h"

namespace orlu::platform {

// The calls the transport makes, resolved from the loaded library.
struct CurlLibrary {
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  void (*easy_reset)(CURL*);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  // The folder of CA certificates the library trusts by default, named by subject hash; empty
  // when it was built without one or the folder is missing.
  std::string ca_directory;
};

// Loads libcurl and sets it up once (curl_global_init), the first caller waiting for it; later
// calls answer at once. An error names what could not be loaded, and stays for the whole run.
Result<const CurlLibrary*> curl_library();

}  // namespace orlu::platform
