#include "local_gsi/json_check.h"

#include <simdjson.h>

namespace orlu::local_gsi {
namespace {

static_assert(kJsonCheckPadding >= simdjson::SIMDJSON_PADDING);

bool is_object(simdjson::simdjson_result<simdjson::dom::element> parsed) {
  simdjson::dom::element root;
  return parsed.get(root) == simdjson::SUCCESS &&
         root.type() == simdjson::dom::element_type::OBJECT;
}

}  // namespace

struct JsonObjectCheck::Parser {
  simdjson::dom::parser dom;
};

JsonObjectCheck::JsonObjectCheck(std::size_t expected_size, int max_depth)
    : parser_(std::make_unique<Parser>()), max_depth_(max_depth) {
  // A failed allocation here is retried by the first parse, which then refuses the text.
  [[maybe_unused]] const simdjson::error_code prepared =
      parser_->dom.allocate(expected_size, static_cast<std::size_t>(max_depth));
}

JsonObjectCheck::~JsonObjectCheck() = default;

bool JsonObjectCheck::accepts_padded(std::string_view text) {
  // Refused here whatever the parser's version does with it.
  if (text.starts_with(kUtf8ByteOrderMark)) {
    return false;
  }
  if (parser_->dom.max_depth() != static_cast<std::size_t>(max_depth_) &&
      parser_->dom.allocate(text.size(), static_cast<std::size_t>(max_depth_)) !=
          simdjson::SUCCESS) {
    return false;
  }
  return is_object(parser_->dom.parse(text.data(), text.size(), false));
}

bool JsonObjectCheck::accepts(std::string_view text) {
  const simdjson::padded_string padded(text);
  return accepts_padded(std::string_view(padded.data(), padded.size()));
}

bool is_json_object_text(std::string_view text, int max_depth) {
  return JsonObjectCheck(text.size(), max_depth).accepts(text);
}

}  // namespace orlu::local_gsi
