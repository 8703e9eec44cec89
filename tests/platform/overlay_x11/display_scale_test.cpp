// The desktop's DPI as XSETTINGS and the screen's resources publish it.
#include "platform/overlay_x11/display_scale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu::platform::overlay_x11 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low `size` bytes of `value`. 144 * 1024 is 0x00024000: 00 02 40 00 when big, 00 40 02
// 00 when little.
void put(Bytes& out, std::uint32_t value, std::size_t size, bool big) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t shift = 8 * (big ? size - 1 - i : i);
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// The name is padded with zeros to a multiple of four: 13 characters get 3, 7 get 1. The outer
// remainder keeps a name that already fits from getting 4.
void put_name(Bytes& out, std::uint8_t type, const std::string& name, bool big) {
  out.push_back(type);
  out.push_back(0);
  put(out, static_cast<std::uint32_t>(name.size()), 2, big);
  out.insert(out.end(), name.begin(), name.end());
  out.resize(out.size() + (4 - name.size() % 4) % 4, 0);
  put(out, 7, 4, big);  // last change serial
}

// A settings property: a string "Net/ThemeName", a colour, then Xft/DPI as `dpi_1024`.
Bytes settings(bool big, std::int32_t dpi_1024) {
  // The first byte tells the reader the order of all later numbers: 1 for big-endian, 0 for
  // little-endian.
  Bytes out{static_cast<std::uint8_t>(big ? 1 : 0), 0, 0, 0};
  put(out, 3, 4, big);  // serial
  put(out, 3, 4, big);  // settings
  put_name(out, 1, "Net/ThemeName", big);
  // A string's length, 7, leaves out the zero that pads "Adwaita" to eight bytes. A reader must
  // step over this value and the colour's eight bytes to reach the DPI.
  put(out, 7, 4, big);
  out.insert(out.end(), {'A', 'd', 'w', 'a', 'i', 't', 'a', 0});
  put_name(out, 2, "Gtk/Colour", big);
  out.resize(out.size() + 8, 0);
  put_name(out, 0, "Xft/DPI", big);
  put(out, static_cast<std::uint32_t>(dpi_1024), 4, big);
  return out;
}

TEST(DisplayScale, XSettingsDpi) {
  const Bytes little = settings(false, 144 * 1024);
  const Bytes big = settings(true, 192 * 1024);
  Bytes cut = little;
  // Takes away half of the last four-byte value, the DPI itself.
  cut.resize(cut.size() - 2);
  Bytes bad_order = little;
  bad_order[0] = 7;
  const struct {
    std::string name;
    Bytes bytes;
    std::optional<double> dpi;
  } cases[] = {
      {"little-endian", little, 144.0},
      {"big-endian", big, 192.0},
      {"fractional", settings(false, 120 * 1024 + 512), 120.5},
      {"cut short", cut, std::nullopt},
      {"unknown byte order", bad_order, std::nullopt},
      {"no DPI is not a DPI", settings(false, -1), std::nullopt},
      {"empty", {}, std::nullopt},
  };
  // The value is in 1024ths of a DPI: 120 * 1024 + 512 gives 120.5. Damaged data and -1 give no
  // value rather than a wrong one.
  for (const auto& c : cases) {
    EXPECT_EQ(xsettings_dpi(c.bytes), c.dpi) << c.name;
  }
}

TEST(DisplayScale, ResourceDpiAndTheScale) {
  // The entry is found between others, after a tab or a space, but its name must match from the
  // start of the line.
  EXPECT_EQ(resource_dpi("Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n"), 144.0);
  EXPECT_EQ(resource_dpi("Xft.dpi: 96"), 96.0);
  EXPECT_EQ(resource_dpi("MyXft.dpi:\t144\n"), std::nullopt);
  EXPECT_EQ(resource_dpi("Xft.dpi:\tlarge\n"), std::nullopt);
  EXPECT_EQ(resource_dpi(""), std::nullopt);

  // A scale of one stands for 96 DPI: 192 gives 2 and 144 gives 1.5, while 72 would give 0.75 and
  // is raised to 1.
  EXPECT_EQ(overlay_scale(192.0, 144.0), 2.0) << "the XSETTINGS value comes first";
  EXPECT_EQ(overlay_scale(std::nullopt, 144.0), 1.5);
  EXPECT_EQ(overlay_scale(72.0, std::nullopt), 1.0) << "never below one";
  EXPECT_EQ(overlay_scale(std::nullopt, std::nullopt), 1.0);
}

}  // namespace
}  // namespace orlu::platform::overlay_x11
