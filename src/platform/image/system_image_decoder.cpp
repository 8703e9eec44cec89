#include "platform/image/system_image_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

namespace orlu::platform {
namespace {

enum class Format { png, jpeg, unknown };

Format format_of(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), bytes.begin())) {
    return Format::png;
  }
  if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
    return Format::jpeg;
  }
  return Format::unknown;
}

Error unsupported() {
  return error("unsupported image format");
}

// Straight alpha in place to premultiplied, rounding to nearest.
void premultiply(std::vector<std::uint8_t>& pixels) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const unsigned alpha = pixels[i + 3];
    if (alpha == 255) {
      continue;
    }
    for (std::size_t c = 0; c < 3; ++c) {
      pixels[i + c] = static_cast<std::uint8_t>((pixels[i + c] * alpha + 127) / 255);
    }
  }
}

// libpng's simplified reader: the header is read by begin_read, pixels by finish_read.
class PngReader {
 public:
  explicit PngReader(std::span<const std::uint8_t> bytes) {
    image_.version = PNG_IMAGE_VERSION;
    begun_ = png_image_begin_read_from_memory(&image_, bytes.data(), bytes.size()) != 0;
  }
  ~PngReader() { png_image_free(&image_); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  Result<ImageSize> size() const {
    if (!begun_) {
      return failure();
    }
    return ImageSize{image_.width, image_.height};
  }

  Result<BgraImage> decode() {
    if (!begun_) {
      return failure();
    }
    image_.format = PNG_FORMAT_BGRA;
    BgraImage out{image_.width, image_.height, {}};
    out.pixels.resize(PNG_IMAGE_SIZE(image_));
    if (png_image_finish_read(&image_, nullptr, out.pixels.data(), 0, nullptr) == 0) {
      return failure();
    }
    premultiply(out.pixels);
    return out;
  }

 private:
  Error failure() const { return error(std::string("PNG: ") + image_.message); }

  png_image image_{};
  bool begun_ = false;
};

// libjpeg reports errors by calling error_exit, which must not return: it jumps back here.
struct JpegErrors {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  bool corrupt = false;
};

// A progressive file's decoding work grows with its number of scans, which only the file's
// size bounds: tens of thousands of tiny scans fit in an avatar's 512 KiB. Common encoders write
// about ten; more than this many is refused when the scan starts, before it is decoded.
constexpr int kMaxJpegScans = 100;

struct JpegProgress {
  jpeg_progress_mgr manager{};
  JpegErrors* errors = nullptr;
};

void jpeg_count_scans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxJpegScans) {
    auto* progress = reinterpret_cast<JpegProgress*>(info->progress);
    std::snprintf(progress->errors->message, sizeof progress->errors->message, "more than %d scans",
                  kMaxJpegScans);
    std::longjmp(progress->errors->jump, 1);
  }
}

void jpeg_fail(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// A warning (level -1) means corrupt or truncated data, which libjpeg would paper over with
// grey: the picture is refused instead.
void jpeg_warning(j_common_ptr info, int level) {
  if (level < 0) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->corrupt = true;
  }
}

// The decompressor and its output live in one object made before setjmp, so nothing the
// jump skips owns memory; the destructor releases libjpeg's state on every path.
struct JpegJob {
  jpeg_decompress_struct info{};
  JpegErrors errors;
  JpegProgress progress;
  BgraImage out;
  bool created = false;
  ~JpegJob() {
    if (created) {
      jpeg_destroy_decompress(&info);
    }
  }
};

// Reads the header and, when `pixels` is set, the whole first frame.
Status run_jpeg(JpegJob& job, std::span<const std::uint8_t> bytes, bool pixels) {
  job.info.err = jpeg_std_error(&job.errors.manager);
  job.errors.manager.error_exit = jpeg_fail;
  job.errors.manager.emit_message = jpeg_warning;
  if (setjmp(job.errors.jump) != 0) {
    return error(std::string("JPEG: ") + job.errors.message);
  }
  jpeg_create_decompress(&job.info);
  job.created = true;
  job.progress.manager.progress_monitor = jpeg_count_scans;
  job.progress.errors = &job.errors;
  job.info.progress = &job.progress.manager;
  jpeg_mem_src(&job.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&job.info, TRUE);
  job.out.width = job.info.image_width;
  job.out.height = job.info.image_height;
  if (!pixels) {
    return {};
  }
  job.info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&job.info);
  const std::size_t stride = std::size_t{job.info.output_width} * 4;
  job.out.width = job.info.output_width;
  job.out.height = job.info.output_height;
  job.out.pixels.resize(stride * job.info.output_height);
  while (job.info.output_scanline < job.info.output_height) {
    JSAMPROW row = job.out.pixels.data() + stride * job.info.output_scanline;
    jpeg_read_scanlines(&job.info, &row, 1);
  }
  jpeg_finish_decompress(&job.info);
  if (job.errors.corrupt) {
    return error("JPEG: corrupt data");
  }
  return {};
}

class SystemImageDecoder final : public ImageDecoder {
 public:
  Result<ImageSize> read_size(std::span<const std::uint8_t> bytes) override {
    switch (format_of(bytes)) {
      case Format::png:
        return PngReader(bytes).size();
      case Format::jpeg: {
        JpegJob job;
        if (Status status = run_jpeg(job, bytes, false); !status) {
          return Error{status.error()};
        }
        return ImageSize{job.out.width, job.out.height};
      }
      case Format::unknown:
        break;
    }
    return unsupported();
  }

  Result<BgraImage> decode(std::span<const std::uint8_t> bytes) override {
    switch (format_of(bytes)) {
      case Format::png:
        return PngReader(bytes).decode();
      case Format::jpeg: {
        JpegJob job;
        if (Status status = run_jpeg(job, bytes, true); !status) {
          return Error{status.error()};
        }
        return std::move(job.out);
      }
      case Format::unknown:
        break;
    }
    return unsupported();
  }
};

}  // namespace

ImageDecoder& system_image_decoder() {
  static SystemImageDecoder decoder;
  return decoder;
}

}  // namespace orlu::platform
