// The origin the page is served from, "orlu://localhost", and the test of whether an address
// belongs to it. Only pages of this origin may run in the main window and call commands.
#pragma once

#include <string>
#include <string_view>

namespace orlu::shell {

inline constexpr std::string_view kPageScheme = "orlu";
inline constexpr std::string_view kPageHost = "localhost";

// "orlu://localhost/" + page ("index.html").
std::string page_url(std::string_view page);

// True for "orlu://localhost", "orlu://localhost/..." (also with a query or fragment); false
// for every other scheme, host, port or user name.
bool is_own_page_uri(std::string_view uri);

// The scheme of an address, lower case, for diagnostics ("file", "https"); "?" when it has
// none that looks like one.
std::string uri_scheme(std::string_view uri);

// The path of an own-page address ("/assets/x.js"); empty when the address is not ours.
std::string own_page_path(std::string_view uri);

}  // namespace orlu::shell
