// The reader's view of simdjson's DOM: the one file that includes the simdjson header.
#include <simdjson.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "support/json_reader.h"

namespace orlu::json_reader {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// A view carries an array or object as the raw bytes of its simdjson element, so the element must
// be copyable with memcpy and exactly two pointers wide. A simdjson whose element differs stops
// the build here.
static_assert(std::is_trivially_copyable_v<element> &&
              sizeof(element) == 2 * sizeof(std::uintptr_t));

element element_of(const unsigned char* bytes) {
  element value;
  std::memcpy(static_cast<void*>(&value), bytes, sizeof value);
  return value;
}

}  // namespace

// Scalars are read out of the element at once; an array or object keeps the element's bytes, from
// which the visiting methods rebuild it. The element behind `value` may therefore be a local that
// dies after the call. An element type without a case below leaves the kind at `other`. The
// value_unsafe() calls skip the error check because type() has already picked the case.
[[gnu::always_inline]] inline SimdView SimdView::of_element(const void* value) {
  element item;
  std::memcpy(static_cast<void*>(&item), value, sizeof item);
  SimdView view;
  ValueKind kind = ValueKind::other;
  switch (item.type()) {
    case element_type::NULL_VALUE:
      kind = ValueKind::null;
      break;
    case element_type::BOOL:
      kind = ValueKind::boolean;
      view.value_.boolean = item.get_bool().value_unsafe();
      break;
    case element_type::UINT64:
      kind = ValueKind::non_negative;
      view.value_.non_negative = item.get_uint64().value_unsafe();
      break;
    case element_type::INT64:
      // simdjson reports an integer as INT64 whenever it fits, and as UINT64 only above that
      // range. The sign picks the kind here: 5 becomes non_negative and -5 becomes negative.
      view.value_.negative = item.get_int64().value_unsafe();
      kind = view.value_.negative < 0 ? ValueKind::negative : ValueKind::non_negative;
      break;
    case element_type::DOUBLE:
      kind = ValueKind::floating;
      view.value_.floating = item.get_double().value_unsafe();
      break;
    case element_type::STRING: {
      kind = ValueKind::string;
      const std::string_view text = item.get_string().value_unsafe();
      view.value_.text = {text.data(), text.size()};
      break;
    }
    case element_type::ARRAY:
    case element_type::OBJECT:
      kind = item.type() == element_type::ARRAY ? ValueKind::array : ValueKind::object;
      std::memcpy(view.value_.element, value, sizeof item);
      break;
  }
  view.kind_ = kind;
  return view;
}

// Counts array elements only: an object fails get_array() and yields 0. of_element fills
// value_.element for arrays and objects alone, so call this on those kinds.
std::size_t SimdView::size() const {
  // simdjson's count saturates at 2^24 - 1; it serves as a hint only.
  simdjson::dom::array items;
  return element_of(value_.element).get_array().get(items) == simdjson::SUCCESS ? items.size() : 0;
}

// Visits in document order and hands back the first failed status, leaving the later elements
// unvisited. A view that holds an object instead of an array counts as success with no visits.
Status SimdView::visit_elements(Status (*visit)(void*, const SimdView&), void* context) const {
  simdjson::dom::array items;
  if (element_of(value_.element).get_array().get(items) != simdjson::SUCCESS)
    return {};
  for (const element item : items) {
    // The view is a local of this round, so a visitor that wants to keep it must copy it.
    const SimdView view = of_element(&item);
    if (Status status = visit(context, view); !status)
      return status;
  }
  return {};
}

// Unlike visit_elements, the visitor can't stop the walk. A repeated key is reported each time it
// occurs, so the visitor decides which one counts.
void SimdView::visit_members(void (*visit)(void*, std::string_view, const SimdView&),
                             void* context) const {
  simdjson::dom::object members;
  if (element_of(value_.element).get_object().get(members) != simdjson::SUCCESS)
    return;
  for (const simdjson::dom::key_value_pair member : members) {
    const SimdView view = of_element(&member.value);
    visit(context, member.key, view);
  }
}

// For an array or object an empty one is described in its place, which spares converting the whole
// tree; the description therefore can't depend on the contents. Scalars are cheap to convert and
// go through to_json.
std::string SimdView::describe() const {
  switch (kind()) {
    case ValueKind::array:
      return json_reader::describe(nlohmann::json::array());
    case ValueKind::object:
      return json_reader::describe(nlohmann::json::object());
    default:
      return json_reader::describe(to_json());
  }
}

// Builds a copy that owns its data, by recursion through arrays and objects, so it stays usable
// after the next parse has overwritten the buffers the views point into.
nlohmann::json SimdView::to_json() const {
  switch (kind()) {
    case ValueKind::null:
      return nullptr;
    case ValueKind::boolean:
      return boolean();
    case ValueKind::non_negative:
      return non_negative();
    case ValueKind::negative:
      return negative();
    case ValueKind::floating:
      return floating();
    case ValueKind::string:
      return std::string(string());
    case ValueKind::array: {
      nlohmann::json out = nlohmann::json::array();
      (void)for_each_element([&out](const SimdView& item) {
        out.push_back(item.to_json());
        return Status{};
      });
      return out;
    }
    case ValueKind::object: {
      // As nlohmann's parser builds it: the last of duplicate keys wins.
      nlohmann::json out = nlohmann::json::object();
      for_each_member([&out](std::string_view key, const SimdView& value) {
        // Assignment through operator[] replaces an earlier value of the same key: {"a":1,"a":2}
        // ends as {"a":2}.
        out[std::string(key)] = value.to_json();
      });
      return out;
    }
    case ValueKind::other:
      break;
  }
  return nullptr;
}

namespace {

// This thread's parses so far: the number of the latest.
thread_local std::uint64_t parses_on_this_thread = 0;

}  // namespace

SimdParseStamp SimdParseStamp::latest() {
  SimdParseStamp stamp;
  stamp.thread_ = std::this_thread::get_id();
  stamp.parse_ = parses_on_this_thread;
  return stamp;
}

bool SimdParseStamp::current() const {
  // The zero test rejects a stamp taken before the first parse on its thread. A stamp from parse 3
  // stops being current once parse 4 starts, and it is not current on another thread, whose count
  // is its own.
  return parse_ != 0 && thread_ == std::this_thread::get_id() && parse_ == parses_on_this_thread;
}

std::optional<SimdView> parse_with_simdjson(std::string_view text) {
  // One parser and one padded copy of the text per thread keep their buffers between parses
  // (simdjson reads a little past the end of its input); a view lives until the next parse.
  thread_local simdjson::dom::parser parser;
  thread_local std::string padded;
  // Counted before the buffers are touched, because a parse that fails overwrites them as well and
  // so ends the life of earlier views too.
  ++parses_on_this_thread;
  padded.assign(text);
  padded.append(simdjson::SIMDJSON_PADDING, ' ');
  element root;
  // The length passed leaves out the padding. The `false` tells simdjson that the padding is
  // already there, so it need not make a padded copy of its own.
  if (parser.parse(padded.data(), text.size(), false).get(root) != simdjson::SUCCESS)
    return std::nullopt;
  return SimdView::of_element(&root);
}

}  // namespace orlu::json_reader
