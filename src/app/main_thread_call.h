// Carries a call from a background thread to the main thread and waits for its result.
#pragma once

#include <functional>
#include <string_view>

#include "support/result.h"

namespace orlu::app {

inline constexpr std::string_view kMainThreadUnavailable = "main thread unavailable";

// Queues a task to run on the main thread after everything queued before it.
using MainThreadDispatch = std::function<void(std::function<void()>)>;

// Runs `task` through `dispatch` and waits for it; fails with "main thread unavailable" when the
// task is dropped unrun (the event loop has ended). Never from the main thread itself.
Status call_on_main_thread(const MainThreadDispatch& dispatch, std::function<Status()> task);

}  // namespace orlu::app
