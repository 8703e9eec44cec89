// Which events the page listens for: "plugin:event|listen" registers, "unlisten" removes, and
// a new page load forgets everything (the old page's handlers are gone). UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace orlu::shell {

// Event names the page may listen for: letters, digits, '-', '/', ':' and '_', at least one.
bool is_event_name(std::string_view name);

class EventHub {
 public:
  // Returns the listener id the page passes back to unlisten.
  std::uint64_t listen(std::string event);
  // Removes a listener; an unknown pair is ignored.
  void unlisten(std::string_view event, std::uint64_t id);
  bool has_listeners(std::string_view event) const;
  void clear();

 private:
  std::map<std::string, std::set<std::uint64_t>, std::less<>> listeners_;
  std::uint64_t next_id_ = 1;
};

}  // namespace orlu::shell
