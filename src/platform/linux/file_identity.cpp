/*
 * Looks up a path with one statx call and reports it as found, not found or failed, with its
 * identity, size and kind when found. Symbolic links are followed, so the facts are those of the
 * link's target.
 */
#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/linux/system_error.h"

namespace orlu::platform {

FileQuery query_file(const Path& path) {
  struct statx info {};
  FileQuery query;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    const int code = errno;
    // ENOTDIR means a parent in the path is not a folder, so nothing can exist below it.
    if (code == ENOENT || code == ENOTDIR) {
      query.outcome = FileQuery::Outcome::not_found;
    } else {
      query.outcome = FileQuery::Outcome::failed;
      query.error_text = linux_impl::system_error(code).text;
    }
    return query;
  }
  query.outcome = FileQuery::Outcome::found;
  FileIdentity& identity = query.facts.identity;
  // Some file systems record no birth time; the field then keeps its default.
  if ((info.stx_mask & STATX_BTIME) != 0) {
    identity.birth_time_ns =
        static_cast<std::uint64_t>(info.stx_btime.tv_sec) * 1'000'000'000U + info.stx_btime.tv_nsec;
  }
  // Major number in the high 32 bits, minor in the low: device 8:1 becomes 0x800000001.
  identity.device = (std::uint64_t{info.stx_dev_major} << 32) | info.stx_dev_minor;
  identity.inode = info.stx_ino;
  query.facts.size = info.stx_size;
  query.facts.is_directory = S_ISDIR(info.stx_mode);
  return query;
}

bool is_existing_directory(const Path& path) {
  const FileQuery query = query_file(path);
  return query.outcome == FileQuery::Outcome::found && query.facts.is_directory;
}

}  // namespace orlu::platform
