#include "local_gsi/json_check.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/utf8.h"

namespace orlu::local_gsi {
namespace {

class Checker {
 public:
  Checker(std::string_view text, int max_depth)
      : p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth) {}

  bool run() {
    skip_space();
    if (p_ == end_ || *p_ != '{') {
      return false;
    }
    if (!value()) {
      return false;
    }
    skip_space();
    return p_ == end_;
  }

 private:
  bool at(char c) const { return p_ != end_ && *p_ == c; }

  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
      ++p_;
    }
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  bool digits() {
    const char* start = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
      ++p_;
    }
    return p_ != start;
  }

  bool number() {
    if (at('-')) {
      ++p_;
    }
    if (at('0')) {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    if (at('.')) {
      ++p_;
      if (!digits()) {
        return false;
      }
    }
    if (at('e') || at('E')) {
      ++p_;
      if (at('+') || at('-')) {
        ++p_;
      }
      if (!digits()) {
        return false;
      }
    }
    return true;
  }

  // Four hexadecimal digits of a \u escape.
  bool hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) {
      return false;
    }
    out = 0;
    for (int i = 0; i < 4; ++i, ++p_) {
      const char c = *p_;
      std::uint32_t v = 0;
      if (c >= '0' && c <= '9') {
        v = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      out = out << 4 | v;
    }
    return true;
  }

  bool escape() {
    if (p_ == end_) {
      return false;
    }
    const char c = *p_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        return true;
      case 'u': {
        std::uint32_t unit = 0;
        if (!hex4(unit)) {
          return false;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          return false;  // a low surrogate without its high half
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          std::uint32_t low = 0;
          if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) {
            return false;
          }
        }
        return true;
      }
      default:
        return false;
    }
  }

  bool string() {
    ++p_;  // the opening quote
    while (p_ != end_) {
      const auto byte = static_cast<unsigned char>(*p_);
      if (byte == '"') {
        ++p_;
        return true;
      }
      if (byte == '\\') {
        ++p_;
        if (!escape()) {
          return false;
        }
      } else if (byte < 0x20) {
        return false;
      } else if (byte < 0x80) {
        ++p_;
      } else {
        const auto decoded =
            utf8::decode_first(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
        if (!decoded) {
          return false;
        }
        p_ += decoded->length;
      }
    }
    return false;
  }

  // Reads one value; containers are walked with an explicit stack, so depth costs no recursion.
  bool value() {
    std::vector<bool> in_object;  // one entry per open container
    for (;;) {
      skip_space();
      if (p_ == end_) {
        return false;
      }
      // A value.
      const char c = *p_;
      if (c == '{' || c == '[') {
        ++p_;
        if (static_cast<int>(in_object.size()) >= max_depth_) {
          return false;
        }
        in_object.push_back(c == '{');
        skip_space();
        if (at(c == '{' ? '}' : ']')) {
          ++p_;
          in_object.pop_back();
        } else {
          if (c == '{' && !member_key()) {
            return false;
          }
          continue;
        }
      } else if (c == '"') {
        if (!string()) {
          return false;
        }
      } else if (c == 't') {
        if (!literal("true"))
          return false;
      } else if (c == 'f') {
        if (!literal("false"))
          return false;
      } else if (c == 'n') {
        if (!literal("null"))
          return false;
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        if (!number())
          return false;
      } else {
        return false;
      }
      // After a value: close containers or go on to the next element.
      for (;;) {
        if (in_object.empty()) {
          return true;
        }
        skip_space();
        if (at(',')) {
          ++p_;
          if (in_object.back() && !member_key()) {
            return false;
          }
          break;
        }
        if (at(in_object.back() ? '}' : ']')) {
          ++p_;
          in_object.pop_back();
          continue;
        }
        return false;
      }
    }
  }

  // `"key" :` of an object member.
  bool member_key() {
    skip_space();
    if (!at('"') || !string()) {
      return false;
    }
    skip_space();
    if (!at(':')) {
      return false;
    }
    ++p_;
    return true;
  }

  const char* p_;
  const char* end_;
  int max_depth_;
};

}  // namespace

bool is_json_object_text(std::string_view text, int max_depth) {
  return Checker(text, max_depth).run();
}

}  // namespace orlu::local_gsi
