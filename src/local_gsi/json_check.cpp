#include "local_gsi/json_check.h"

#include <simdjson.h>

#include <nlohmann/json.hpp>

namespace orlu::local_gsi {
namespace {

static_assert(kJsonCheckPadding >= simdjson::SIMDJSON_PADDING);

// The JSON library's reading with the object and depth rules on top: the root is an object and
// arrays and objects nest at most `max_depth` levels. Integers beyond the 64-bit range are read
// as doubles, and a double beyond the finite range is refused by the library itself.
class CountingReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit CountingReader(int max_depth) : max_depth_(max_depth) {}

  bool null() override { return depth_ > 0; }
  bool boolean(bool) override { return depth_ > 0; }
  bool number_integer(number_integer_t) override { return depth_ > 0; }
  bool number_unsigned(number_unsigned_t) override { return depth_ > 0; }
  bool number_float(number_float_t, const string_t&) override { return depth_ > 0; }
  bool string(string_t&) override { return depth_ > 0; }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return ++depth_ <= max_depth_; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return depth_ > 0 && ++depth_ <= max_depth_; }
  bool end_array() override { return --depth_, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  int max_depth_;
  int depth_ = 0;
};

bool is_object(simdjson::simdjson_result<simdjson::dom::element> parsed, std::string_view text,
               int max_depth) {
  simdjson::dom::element root;
  const simdjson::error_code code = parsed.get(root);
  if (code == simdjson::SUCCESS) {
    return root.type() == simdjson::dom::element_type::OBJECT;
  }
  return needs_second_reading(code) && second_reading_accepts(text, max_depth);
}

}  // namespace

bool needs_second_reading(int code) {
  return code == simdjson::DEPTH_ERROR || code == simdjson::NUMBER_ERROR;
}

bool second_reading_accepts(std::string_view text, int max_depth) {
  // The library ends its input at a zero byte, which JSON allows nowhere.
  if (text.find('\0') != std::string_view::npos) {
    return false;
  }
  CountingReader reader(max_depth);
  return nlohmann::json::sax_parse(text, &reader);
}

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
  return is_object(parser_->dom.parse(text.data(), text.size(), false), text, max_depth_);
}

bool JsonObjectCheck::accepts(std::string_view text) {
  const simdjson::padded_string padded(text);
  return accepts_padded(std::string_view(padded.data(), padded.size()));
}

bool is_json_object_text(std::string_view text, int max_depth) {
  return JsonObjectCheck(text.size(), max_depth).accepts(text);
}

}  // namespace orlu::local_gsi
