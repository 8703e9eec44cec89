/*
 * Keeps a set of ids per event name; an event counts as listened to exactly while its name has an
 * entry.
 */
#include "shell/event_hub.h"

#include <algorithm>

namespace orlu::shell {

bool is_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

std::uint64_t EventHub::listen(std::string event) {
  // clear() leaves the counter alone, so an id from an earlier page never names a new listener.
  const std::uint64_t id = next_id_++;
  listeners_[std::move(event)].insert(id);
  return id;
}

void EventHub::unlisten(std::string_view event, std::uint64_t id) {
  const auto found = listeners_.find(event);
  if (found == listeners_.end()) {
    return;
  }
  found->second.erase(id);
  // has_listeners() tests the key alone, so an emptied set must go.
  if (found->second.empty()) {
    listeners_.erase(found);
  }
}

bool EventHub::has_listeners(std::string_view event) const {
  return listeners_.find(event) != listeners_.end();
}

void EventHub::clear() {
  listeners_.clear();
}

}  // namespace orlu::shell
