/*
 * Encodes PNG and JPEG pictures into memory for the decoder tests, from ordinary ones to ones
 * built to strain a decoder. The JPEG encoders share compress_jpeg, which runs libjpeg's sequence
 * of calls and lets a callback adjust the settings between the defaults and the start. The
 * many-scan file comes from a hand-made scan script and then grows by copies of its last scan's
 * bytes. The header-only PNG is written byte by byte, without libpng.
 */
#include "native_overlay/assets/image_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace orlu::testing {

std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height,
                                     const std::vector<Rgba>& pixels) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    // The list must hold at least one pixel, since the remainder by zero is undefined. With two
    // pixels, i = 5 takes pixels[1].
    const Rgba& p = pixels[i % pixels.size()];
    rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer this call only works out the size needed; the second call writes. A row stride
  // of 0 means rows packed without gaps.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  // The second call sets size to the bytes really written, so the vector is cut to match.
  out.resize(size);
  return out;
}

namespace {

// A JPEG in memory of `samples`, rows of `width` pixels of `components` samples each in
// `space`; `configure` sets what the defaults leave (quality, scans) before compression starts.
template <typename Configure>
std::vector<std::uint8_t> compress_jpeg(std::uint32_t width, std::uint32_t height, int components,
                                        J_COLOR_SPACE space,
                                        const std::vector<std::uint8_t>& samples,
                                        Configure configure) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler must be in place before jpeg_create_compress, which already reports through
  // it. The standard handler ends the process on a fatal error, so no error returns to this
  // function.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // Given a null buffer, jpeg_mem_dest allocates one and may replace it as the output grows.
  // Pointer and size are final only after jpeg_finish_compress, and the buffer is then the
  // caller's to free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = space;
  // The defaults depend on the input colour space, so that is set before. They also overwrite
  // earlier settings, so configure has to run after them.
  jpeg_set_defaults(&info);
  configure(info);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = std::size_t{width} * static_cast<std::size_t>(components);
  while (info.next_scanline < info.image_height) {
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the row. The
    // cast is there because libjpeg takes rows through non-const pointers.
    auto* line = const_cast<JSAMPLE*>(samples.data() + std::size_t{info.next_scanline} * stride);
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace

std::vector<std::uint8_t> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                      std::uint8_t grey) {
  const std::vector<std::uint8_t> samples(std::size_t{width} * height, grey);
  return compress_jpeg(width, height, 1, JCS_GRAYSCALE, samples, [](jpeg_compress_struct&) {});
}

namespace {

// Point-by-point successive approximation: the DC of all components, then each component's 63
// AC coefficients one at a time, each from bit kTopBit down to bit 0.
constexpr int kTopBit = 10;

// Eleven bits (10 to 0) for the shared DC scan and for each of 3 * 63 = 189 AC coefficients make
// 11 * 190 = 2,090 scans.
std::vector<jpeg_scan_info> every_bit_script() {
  std::vector<jpeg_scan_info> scans;
  auto add = [&](int components, int component, int first, int last) {
    for (int bit = kTopBit; bit >= 0; --bit) {
      jpeg_scan_info scan{};
      scan.comps_in_scan = components;
      for (int c = 0; c < components; ++c) {
        // A progressive AC scan may hold one component only, so it names that one; the DC scan
        // lists 0, 1 and 2.
        scan.component_index[c] = components == 1 ? component : c;
      }
      scan.Ss = first;
      scan.Se = last;
      // Ah is the bit position the previous scan of this coefficient reached, or 0 for the first.
      // Bit 10 gives Ah 0, Al 10; bit 9 gives Ah 10, Al 9; the last gives Ah 1, Al 0.
      scan.Ah = bit == kTopBit ? 0 : bit + 1;
      scan.Al = bit;
      scans.push_back(scan);
    }
  };
  // DC comes first because a component's AC scans are legal only after its DC has been sent.
  add(3, 0, 0, 0);
  for (int component = 0; component < 3; ++component) {
    for (int k = 1; k <= 63; ++k) {
      add(1, component, k, k);
    }
  }
  return scans;
}

// Smooth colour ramps: most high coefficients are zero, so their scans take a few bytes each.
std::vector<std::uint8_t> colour_frame(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      rgb.push_back(static_cast<std::uint8_t>(x));
      rgb.push_back(static_cast<std::uint8_t>(y));
      rgb.push_back(static_cast<std::uint8_t>((x + y) / 2));
    }
  }
  return rgb;
}

std::vector<std::uint8_t> encode_colour_jpeg(std::uint32_t width, std::uint32_t height,
                                             const std::vector<jpeg_scan_info>* script) {
  return compress_jpeg(width, height, 3, JCS_RGB, colour_frame(width, height),
                       [script](jpeg_compress_struct& info) {
                         jpeg_set_quality(&info, 95, TRUE);
                         if (script != nullptr) {
                           // libjpeg keeps this pointer and does not copy the script, so the
                           // vector must outlive the compression.
                           info.scan_info = script->data();
                           info.num_scans = static_cast<int>(script->size());
                         } else {
                           jpeg_simple_progression(&info);
                         }
                       });
}

}  // namespace

std::vector<std::uint8_t> encode_many_scan_jpeg(std::uint32_t width, std::uint32_t height,
                                                std::size_t up_to_bytes) {
  const std::vector<jpeg_scan_info> script = every_bit_script();
  std::vector<std::uint8_t> out = encode_colour_jpeg(width, height, &script);
  // The last scan runs from the last start-of-scan marker to the end-of-image marker.
  const std::uint8_t sos[] = {0xff, 0xda};
  // Inside compressed data an 0xff byte is followed by a stuffed zero, so the last match is a real
  // marker and not picture data.
  const auto last = std::find_end(out.begin(), out.end() - 2, std::begin(sos), std::end(sos));
  const std::vector<std::uint8_t> scan(last, out.end() - 2);
  out.resize(out.size() - 2);
  // The 2 leaves room for the end marker put back below, so copies never carry the file past
  // up_to_bytes. With the default of 0 nothing is added and the encoder's output comes back
  // unchanged.
  while (out.size() + scan.size() + 2 <= up_to_bytes) {
    out.insert(out.end(), scan.begin(), scan.end());
  }
  out.insert(out.end(), {0xff, 0xd9});
  return out;
}

std::vector<std::uint8_t> encode_progressive_jpeg(std::uint32_t width, std::uint32_t height) {
  return encode_colour_jpeg(width, height, nullptr);
}

std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // PNG numbers are stored high byte first: 100000 is written as 00 01 86 a0.
  auto put32 = [](std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  };
  std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
  put32(chunk, width);
  put32(chunk, height);
  chunk.insert(chunk.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no filter, no interlace
  // The length counts the data alone, 4 + 4 + 5 = 13, while the CRC covers the type name too. That
  // is why the type and data are gathered in chunk first.
  put32(out, 13);
  out.insert(out.end(), chunk.begin(), chunk.end());
  put32(out, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
  return out;
}

}  // namespace orlu::testing
