#include "native_overlay/assets/monochrome_glyph.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orlu::native_overlay {
namespace {

using Pixel = std::array<std::uint8_t, 4>;  // blue, green, red, alpha

std::vector<std::uint8_t> flatten(const std::vector<Pixel>& pixels) {
  std::vector<std::uint8_t> out;
  for (const Pixel& p : pixels) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

Pixel at(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  return {bytes[index * 4], bytes[index * 4 + 1], bytes[index * 4 + 2], bytes[index * 4 + 3]};
}

TEST(MonochromeGlyph, SinglePixelRules) {
  const struct {
    Pixel in;
    Pixel out;
  } cases[] = {
      {{255, 255, 255, 255}, {196, 196, 196, 255}},  // white becomes full grey 196
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{48, 48, 48, 255}, {0, 0, 0, 0}},          // brightness 48 vanishes
      {{49, 49, 49, 255}, {0, 0, 0, 0}},          // a = 1 alone: no stroke to hold on to
      {{10, 10, 10, 0}, {0, 0, 0, 0}},            // fully transparent stays empty
      {{128, 128, 128, 128}, {98, 98, 98, 128}},  // premultiplied half white: L = 255
      {{128, 128, 128, 255}, {97, 97, 97, 127}},  // L = 128: t = 80, s = 127
      {{0, 0, 255, 255}, {0, 0, 0, 0}},           // pure red: L = 53 -> a = 7, no seed
  };
  for (const auto& c : cases) {
    auto bytes = flatten({c.in});
    make_monochrome_glyph(bytes, 1);
    EXPECT_EQ(at(bytes, 0), c.out)
        << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << "," << int(c.in[3]);
  }
}

TEST(MonochromeGlyph, FaintPixelsSurviveOnlyNextToStrokes) {
  // Row of 5: strong, faint, gap, faint, faint (the last two touch nothing strong).
  // Brightness 60 at full alpha: t = 12, s = 19, a = 19 (faint).
  const Pixel strong = {255, 255, 255, 255};
  const Pixel faint = {60, 60, 60, 255};
  const Pixel empty = {0, 0, 0, 0};
  auto bytes = flatten({strong, faint, empty, faint, faint});
  make_monochrome_glyph(bytes, 5);
  EXPECT_EQ(at(bytes, 0)[3], 255);
  EXPECT_EQ(at(bytes, 1)[3], 19);
  EXPECT_EQ(at(bytes, 2), empty);
  EXPECT_EQ(at(bytes, 3), empty);
  EXPECT_EQ(at(bytes, 4), empty);
}

TEST(MonochromeGlyph, DiagonalNeighboursConnectAcrossRows) {
  // 3 x 3: strong at top left, faint chain down the diagonal, faint lone pixel top right.
  const Pixel strong = {255, 255, 255, 255};
  const Pixel faint = {60, 60, 60, 255};
  const Pixel e = {0, 0, 0, 0};
  auto bytes = flatten({strong, e, faint, e, faint, e, e, e, faint});
  make_monochrome_glyph(bytes, 3);
  EXPECT_EQ(at(bytes, 4)[3], 19);
  EXPECT_EQ(at(bytes, 8)[3], 19);
  // The top-right pixel touches the centre diagonally, so it is reached too.
  EXPECT_EQ(at(bytes, 2)[3], 19);
}

TEST(MonochromeGlyph, MalformedBuffersAreLeftAlone) {
  const auto original = flatten({{255, 255, 255, 255}, {1, 2, 3, 4}});
  auto zero_width = original;
  make_monochrome_glyph(zero_width, 0);
  EXPECT_EQ(zero_width, original);
  auto ragged = original;
  ragged.pop_back();
  const auto ragged_before = ragged;
  make_monochrome_glyph(ragged, 1);
  EXPECT_EQ(ragged, ragged_before);
  auto not_whole_rows = original;  // two pixels are not rows of three
  make_monochrome_glyph(not_whole_rows, 3);
  EXPECT_EQ(not_whole_rows, original);
}

}  // namespace
}  // namespace orlu::native_overlay
