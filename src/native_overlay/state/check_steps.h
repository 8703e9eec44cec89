// Running a record's generated check steps (ORLU_<RECORD>_CHECKS in view_model.generated.h) in
// their fixed order. Inside a check function whose record is named `record` and whose context
// is named `context`, ORLU_RUN_CHECKS(ORLU_<RECORD>_CHECKS) applies each text step's rule and
// calls check_<name>(record, context) for each step written by hand; the first failure returns.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "native_overlay/state/validation.h"

namespace orlu::native_overlay {

// A text of min_bytes (0 or 1) to max_bytes; an absent optional text passes.
inline Status check_text_step(const std::string& text, std::size_t min_bytes, std::size_t max_bytes,
                              std::string_view label) {
  return min_bytes == 0 ? validate_optional_overlay_text(text, max_bytes, label)
                        : validate_overlay_text(text, max_bytes, label);
}
inline Status check_text_step(const std::optional<std::string>& text, std::size_t min_bytes,
                              std::size_t max_bytes, std::string_view label) {
  return text ? check_text_step(*text, min_bytes, max_bytes, label) : Status{};
}

// For check functions that need nothing beside their record.
struct NoContext {};

#define ORLU_CHECK_TEXT_STEP_(path, min_bytes, max_bytes, label)                        \
  if (::orlu::Status s = check_text_step(record.path, min_bytes, max_bytes, label); !s) \
    return s;
#define ORLU_CHECK_NAMED_STEP_(name)                        \
  if (::orlu::Status s = check_##name(record, context); !s) \
    return s;
#define ORLU_RUN_CHECKS(CHECKS) CHECKS(ORLU_CHECK_TEXT_STEP_, ORLU_CHECK_NAMED_STEP_)

}  // namespace orlu::native_overlay
