/*
 * Turns a readable file descriptor into a callback per text line by way of a GLib main loop
 * source. watch_lines hands a heap-allocated Watch to the source, on_readable collects bytes in it
 * and cuts them into lines, and the source's destroy function closes the descriptor and frees the
 * Watch.
 */
#include "desktop/line_channel.h"

#include <glib-unix.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/linux/eintr.h"

namespace orlu::desktop {
namespace {

struct Watch {
  int fd;
  std::function<void(std::string)> on_line;
  // Holds a line still in progress between reads: after "ab\ncd" arrives, "ab" is delivered and
  // "cd" waits here.
  std::string pending;
};

gboolean on_readable(gint fd, GIOCondition, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  std::array<char, 4096> buffer{};
  const ssize_t got = platform::linux_impl::retry_on_eintr(
      [&] { return ::read(fd, buffer.data(), buffer.size()); });
  if (got < 0 && errno == EAGAIN) {
    return G_SOURCE_CONTINUE;
  }
  if (got <= 0) {
    // Removing the source runs its destroy function, so nothing is closed here.
    return G_SOURCE_REMOVE;
  }
  watch->pending.append(buffer.data(), static_cast<std::size_t>(got));
  for (std::size_t end = watch->pending.find('\n'); end != std::string::npos;
       end = watch->pending.find('\n')) {
    std::string line = watch->pending.substr(0, end);
    watch->pending.erase(0, end + 1);
    watch->on_line(std::move(line));
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void watch_lines(int fd, std::function<void(std::string line)> on_line) {
  g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
                     &on_readable, new Watch{fd, std::move(on_line), {}}, [](gpointer data) {
                       auto* watch = static_cast<Watch*>(data);
                       ::close(watch->fd);
                       delete watch;
                     });
}

}  // namespace orlu::desktop
