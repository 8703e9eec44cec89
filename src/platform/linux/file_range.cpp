/*
 * Reads at most a given number of bytes of a file from an offset, and reports whether opening,
 * seeking or reading failed. The steps share one descriptor: the seek sets the position from which
 * the read goes on.
 */
#include "platform/file_range.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/linux/regular_file.h"
#include "platform/linux/system_error.h"

namespace orlu::platform {
namespace {

FileRange failure(FileRange::Outcome outcome, std::string text) {
  FileRange range;
  range.outcome = outcome;
  range.error_text = std::move(text);
  return range;
}

}  // namespace

FileRange read_file_range(const Path& path, std::uint64_t offset, std::size_t max_bytes) {
  using Outcome = FileRange::Outcome;
  linux_impl::OpenedForReading opened = linux_impl::open_regular_file(path);
  if (opened.outcome != linux_impl::OpenedForReading::Outcome::ok) {
    const bool missing = opened.outcome == linux_impl::OpenedForReading::Outcome::not_found;
    return failure(missing ? Outcome::not_found : Outcome::open_failed,
                   std::move(opened.error_text));
  }
  // A larger offset would not fit off_t and could turn negative in the cast below, so it is
  // refused with the system's text for an invalid argument.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return failure(Outcome::seek_failed, linux_impl::system_error(EINVAL).text);
  if (::lseek(opened.fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0)
    return failure(Outcome::seek_failed, linux_impl::system_error(errno).text);
  FileRange range;
  // Room for what the file holds from `offset` on, taken once: a range of many megabytes would
  // otherwise be copied again each time the text outgrew its room.
  struct stat info {};
  // The size only guides the reservation, so a failed fstat or a size of 0 is no error. Requiring
  // a size above `offset` also keeps the subtraction from wrapping.
  if (::fstat(opened.fd.get(), &info) == 0 && info.st_size > 0 &&
      static_cast<std::uint64_t>(info.st_size) > offset) {
    // In a 100-byte file with `max_bytes` 50, offset 40 reserves 50 bytes and offset 80 reserves
    // 20.
    range.bytes.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(max_bytes, static_cast<std::uint64_t>(info.st_size) - offset)));
  }
  if (Status read = linux_impl::read_up_to(opened.fd.get(), max_bytes, range.bytes); !read)
    return failure(Outcome::read_failed, read.error());
  return range;
}

}  // namespace orlu::platform
