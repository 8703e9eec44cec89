/*
 * Tests the checks that stand before the system picture decoder, and the pixels that come out
 * behind them. decode_image_bytes is given a CountingDecoder that forwards to the real one, so a
 * test sees how far a file got as well as whether it was refused. Each file gets a new decoder,
 * which keeps the counts separate. The pictures are encoded in memory by the fixtures.
 */
#include "native_overlay/assets/image_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "native_overlay/assets/image_fixtures.h"
#include "platform/image/system_image_decoder.h"

namespace orlu::native_overlay {
namespace {

using testing::encode_jpeg;
using testing::encode_png;
using testing::png_header_only;
using testing::Rgba;

// Counts what the checks let through to the real decoder.
class CountingDecoder final : public platform::ImageDecoder {
 public:
  // The count goes up before the call is forwarded, so an attempt that fails is counted too.
  Result<platform::ImageSize> read_size(std::span<const std::uint8_t> bytes) override {
    ++size_reads;
    return platform::system_image_decoder().read_size(bytes);
  }
  Result<platform::BgraImage> decode(std::span<const std::uint8_t> bytes) override {
    ++decodes;
    return platform::system_image_decoder().decode(bytes);
  }
  int size_reads = 0;
  int decodes = 0;
};

TEST(ImageDecoding, PngComesOutPremultipliedBgra) {
  // Colour is scaled by alpha and stored blue first: red 255 at alpha 128 becomes 255 * 128 / 255
  // = 128, giving 0, 0, 128, 128. The opaque pixel keeps its values and only changes order.
  const auto png = encode_png(2, 1, {{255, 0, 0, 128}, {10, 20, 30, 255}});
  CountingDecoder decoder;
  auto image = decode_image_bytes(decoder, png);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 1u);
  const std::vector<std::uint8_t> expected = {0, 0, 128, 128, 30, 20, 10, 255};
  EXPECT_EQ(image->pixels, expected);
}

TEST(ImageDecoding, JpegComesOutOpaque) {
  const auto jpeg = encode_jpeg(16, 8, 200);
  CountingDecoder decoder;
  auto image = decode_image_bytes(decoder, jpeg);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 16u);
  EXPECT_EQ(image->height, 8u);
  ASSERT_EQ(image->pixels.size(), 16u * 8u * 4u);
  // JPEG is lossy, so the grey may come back slightly off. It has no alpha channel, so alpha must
  // be filled in as exactly 255.
  EXPECT_NEAR(image->pixels[0], 200, 2);
  EXPECT_EQ(image->pixels[3], 255);
}

TEST(ImageDecoding, SidesFromOneTo512AreTaken) {
  struct Case {
    std::uint32_t width, height;
    bool ok;
  };
  // Each side passes its limit alone while the other is 1, and 512 x 512 shows that both may be at
  // the limit together.
  const Case cases[] = {{1, 1, true},    {512, 1, true},  {1, 512, true},
                        {513, 1, false}, {1, 513, false}, {512, 512, true}};
  for (const Case& c : cases) {
    CountingDecoder decoder;
    auto image = decode_image_bytes(decoder, encode_png(c.width, c.height, {{1, 2, 3, 255}}));
    EXPECT_EQ(image.ok(), c.ok) << c.width << "x" << c.height;
    if (!c.ok) {
      EXPECT_EQ(image.error(), "image size is out of range");
      EXPECT_EQ(decoder.decodes, 0) << "refused by the header alone";
    }
  }
}

TEST(ImageDecoding, HostileFilesAreRefusedWithoutDecodingPixels) {
  auto truncated = encode_png(64, 64, {{1, 2, 3, 255}, {200, 100, 50, 7}});
  truncated.resize(truncated.size() / 2);
  auto truncated_jpeg = encode_jpeg(64, 64, 9);
  truncated_jpeg.resize(truncated_jpeg.size() - 8);  // the scan's end and the end marker
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
    int decodes;  // -1: refused at either step
  } cases[] = {
      {"huge declared width", png_header_only(100000, 1), 0},
      {"zero size", png_header_only(0, 0), 0},
      {"not a picture", {'G', 'I', 'F', '8', '9', 'a'}, 0},
      {"empty", {}, 0},
      {"truncated PNG", truncated, -1},
      {"truncated JPEG", truncated_jpeg, -1},
  };
  for (const auto& c : cases) {
    CountingDecoder decoder;
    auto image = decode_image_bytes(decoder, c.bytes);
    EXPECT_FALSE(image) << c.name;
    // For the files cut short, either reading the size or decoding may notice the damage, so only
    // the refusal is required.
    if (c.decodes >= 0) {
      EXPECT_EQ(decoder.decodes, c.decodes) << c.name;
    }
  }
}

// A progressive file's work grows with its scans: a common progressive JPEG (ten scans)
// decodes, one of thousands of legal scans is refused, and so is one that repeats its last
// scan to fill the file limit (the hostile avatar).
TEST(ImageDecoding, ProgressiveJpegsOfTooManyScansAreRefused) {
  // The second file is just 64 x 64, so its refusal comes from the scans and not from the sides.
  // The third is filled up to kMaxImageBytes but not past it, so the file size check does not
  // answer first.
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool ok;
  } cases[] = {
      {"ten scans", testing::encode_progressive_jpeg(512, 512), true},
      {"2,090 legal scans", testing::encode_many_scan_jpeg(64, 64), false},
      {"repeated scans up to the limit", testing::encode_many_scan_jpeg(512, 512, kMaxImageBytes),
       false},
  };
  for (const auto& c : cases) {
    CountingDecoder decoder;
    auto image = decode_image_bytes(decoder, c.bytes);
    EXPECT_EQ(image.ok(), c.ok) << c.name;
    // The second condition keeps error() from being asked of a picture that decoded after all,
    // when the expectation above has already failed.
    if (!c.ok && !image) {
      EXPECT_EQ(image.error(), "JPEG: more than 100 scans") << c.name;
    }
  }
}

TEST(ImageDecoding, FileSizeLimitIsInclusive) {
  auto png = encode_png(4, 4, {{9, 9, 9, 255}});
  png.resize(kMaxImageBytes, 0);  // bytes after the end chunk are not read
  CountingDecoder decoder;
  auto image = decode_image_bytes(decoder, png);
  EXPECT_TRUE(image) << image.error();

  // The same picture with one byte more, so the length alone decides. No size read on the new
  // decoder shows that the length is checked before the decoder sees the file.
  png.push_back(0);
  CountingDecoder untouched;
  auto refused = decode_image_bytes(untouched, png);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "image file is too large");
  EXPECT_EQ(untouched.size_reads, 0);
}

}  // namespace
}  // namespace orlu::native_overlay
