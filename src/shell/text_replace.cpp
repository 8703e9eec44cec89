/*
 * Rewrites the string in place, resuming after each inserted text, so "a" to "aa" still ends.
 */
#include "shell/text_replace.h"

namespace orlu::shell {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // An empty text matches everywhere, so the loop would not end.
  if (from.empty()) {
    return;
  }
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace orlu::shell
