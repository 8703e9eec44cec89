// The local calendar time.
#pragma once

namespace orlu::platform {

struct LocalDateTime {
  int year = 1970;
  unsigned month = 1;  // 1..12
  unsigned day = 1;    // 1..31
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;  // 0..60 (a leap second may show as 60)
};

// The current local time of the user's time zone. Safe from any thread.
LocalDateTime local_time_now();

}  // namespace orlu::platform
