/*
 * Recognises the game's process by its image name, with or without ".exe", ignoring ASCII case.
 */
#include "app/overlay_state.h"

#include "support/unicode_text.h"

namespace orlu::app {

bool is_dota_process_name(std::string_view image_name) {
  return equals_ignore_ascii_case(image_name, "dota2.exe") ||
         equals_ignore_ascii_case(image_name, "dota2");
}

}  // namespace orlu::app
