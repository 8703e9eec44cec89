/*
 * Converts the system clock to local calendar fields, undoing the C library's offsets: a tm_year
 * of 124 becomes 2024 and a tm_mon of 0 becomes 1.
 */
#include "platform/local_time.h"

#include <time.h>

namespace orlu::platform {

LocalDateTime local_time_now() {
  const time_t now = ::time(nullptr);
  struct tm parts {};
  // A failed conversion yields a default-constructed value.
  if (::localtime_r(&now, &parts) == nullptr)
    return {};
  return LocalDateTime{parts.tm_year + 1900,
                       static_cast<unsigned>(parts.tm_mon + 1),
                       static_cast<unsigned>(parts.tm_mday),
                       static_cast<unsigned>(parts.tm_hour),
                       static_cast<unsigned>(parts.tm_min),
                       static_cast<unsigned>(parts.tm_sec)};
}

}  // namespace orlu::platform
