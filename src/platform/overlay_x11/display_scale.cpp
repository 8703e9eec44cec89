/*
 * Finds the desktop's DPI in two places and turns it into a scale factor. xsettings_dpi walks a
 * binary block through SettingsReader, whose reads all move one shared position forward, so the
 * fields must be taken in the order the block holds them. resource_dpi scans plain text line by
 * line, and overlay_scale prefers the first result to the second.
 */
#include "platform/overlay_x11/display_scale.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace orlu::platform::overlay_x11 {
namespace {

// Reads the XSETTINGS byte stream in its own byte order; every read checks the length left.
class SettingsReader {
 public:
  explicit SettingsReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool skip(std::size_t count) {
    if (bytes_.size() - at_ < count) {
      return false;
    }
    at_ += count;
    return true;
  }
  // Builds the value from its most significant byte down: the bytes 01 02 give 258 in big-endian
  // order and 513 in little-endian. The result has room for a `size` of at most 4.
  std::optional<std::uint32_t> card(std::size_t size) {
    if (bytes_.size() - at_ < size) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint32_t byte = bytes_[at_ + (big_endian_ ? i : size - 1 - i)];
      value = (value << 8) | byte;
    }
    at_ += size;
    return value;
  }
  std::optional<std::string_view> text(std::size_t length) {
    if (bytes_.size() - at_ < length) {
      return std::nullopt;
    }
    const std::string_view out(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return out;
  }
  void set_big_endian(bool big) { big_endian_ = big; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool big_endian_ = false;
};

// Rounds up to a multiple of four: 7 gives 8, and 8 stays 8.
constexpr std::size_t padded(std::size_t length) {
  return (length + 3) / 4 * 4;
}

}  // namespace

std::optional<double> xsettings_dpi(std::span<const std::uint8_t> settings) {
  SettingsReader in(settings);
  const std::optional<std::uint32_t> order = in.card(1);
  if (!order || *order > 1) {
    return std::nullopt;
  }
  in.set_big_endian(*order == 1);
  // Three unused bytes and the serial come before the number of settings.
  if (!in.skip(3) || !in.skip(4)) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> count = in.card(4);
  if (!count) {
    return std::nullopt;
  }
  // A count larger than the block cannot run on, since each round either consumes bytes or
  // returns.
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::optional<std::uint32_t> type = in.card(1);
    const std::optional<std::uint32_t> name_length = type && in.skip(1) ? in.card(2) : std::nullopt;
    if (!name_length) {
      return std::nullopt;
    }
    const std::optional<std::string_view> name = in.text(*name_length);
    // The seven bytes of "Xft/DPI" are followed by one byte of padding, then by the setting's own
    // four-byte serial.
    if (!name || !in.skip(padded(*name_length) - *name_length) || !in.skip(4)) {
      return std::nullopt;
    }
    if (*type == 0) {  // an integer
      const std::optional<std::uint32_t> value = in.card(4);
      if (!value) {
        return std::nullopt;
      }
      if (*name == "Xft/DPI") {
        const auto dpi = static_cast<std::int32_t>(*value);
        // 147456 / 1024 gives 144. Zero or a negative number ends the search with none, which
        // leaves the scale to the resource.
        return dpi > 0 ? std::optional<double>(dpi / 1024.0) : std::nullopt;
      }
    } else if (*type == 1) {  // a string
      const std::optional<std::uint32_t> length = in.card(4);
      if (!length || !in.skip(padded(*length))) {
        return std::nullopt;
      }
    } else if (*type == 2) {  // a colour
      if (!in.skip(8)) {
        return std::nullopt;
      }
    } else {
      // The size of a value of another type is not known, so the settings after it cannot be
      // found.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<double> resource_dpi(std::string_view resources) {
  constexpr std::string_view kKey = "Xft.dpi:";
  std::size_t line = 0;
  while (line < resources.size()) {
    std::size_t end = resources.find('\n', line);
    if (end == std::string_view::npos) {
      end = resources.size();
    }
    const std::string_view text = resources.substr(line, end - line);
    if (text.starts_with(kKey)) {
      // strtod needs a terminated string, which a slice of the text is not. It skips the tab
      // before the number by itself.
      const std::string value(text.substr(kKey.size()));
      char* stop = nullptr;
      const double dpi = std::strtod(value.c_str(), &stop);
      if (stop != value.c_str() && dpi > 0) {
        return dpi;
      }
    }
    line = end + 1;
  }
  return std::nullopt;
}

double overlay_scale(std::optional<double> xsettings, std::optional<double> resource) {
  const std::optional<double> dpi = xsettings ? xsettings : resource;
  // 144 gives 1.5, while 72 is raised to 96 and gives 1.
  return dpi ? std::max(*dpi, 96.0) / 96.0 : 1.0;
}

}  // namespace orlu::platform::overlay_x11
