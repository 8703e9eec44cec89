// Events from the back end to the page: a named event with a JSON payload.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace orlu {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Queues the event for the page and returns at once; never blocks, so it may be called while
  // holding a lock. Safe from any thread.
  virtual void emit(std::string_view event, nlohmann::json payload) = 0;
};

}  // namespace orlu
