// How an asynchronous shell command answers: exactly once, with a JSON value or an error text.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace orlu::shell {

// Called exactly once, possibly on a worker thread and never under the service's lock; the
// shell hands the answer to the page on its main thread.
using Completion = std::function<void(Result<nlohmann::json>)>;

}  // namespace orlu::shell
