// The running copy's channel beside its instance lock: a Unix socket "instance.sock" in the same
// folder. The copy that holds the lock serves it; a later launch asks that copy to show its main
// window instead of starting a second one. Each side talks only to a peer of its own user.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/files.h"
#include "support/result.h"

namespace orlu::platform {

// Serves the channel while it lives; destroying it stops its thread and removes the socket.
class InstanceChannel {
 public:
  virtual ~InstanceChannel() = default;
};

// The channel's socket file in the folder of the instance lock.
inline constexpr std::string_view kInstanceChannelSocketName = "instance.sock";
// How long the serving copy waits for a client's request from its accept before it drops it.
inline constexpr std::chrono::milliseconds kInstanceRequestPatience{2000};
// Clients waited for at once. Closed ones take no place; beyond this, once every request that
// has come is answered, the client silent the longest goes.
inline constexpr std::size_t kInstanceMaxPendingClients = 128;

// Call only while holding the folder's instance lock: a socket an earlier copy left behind is
// replaced; a directory there fails. Serves `folder`/"instance.sock" (mode 0600) on a thread of
// its own, every client side by side, each given `request_patience` from its accept and at most
// `max_pending` waited for at once; a request to show from a process of this user calls `show`
// on that thread and answers with its result. Other users' processes and unknown requests get
// no show.
Result<std::unique_ptr<InstanceChannel>> serve_instance_channel(
    const Path& folder, std::function<Status()> show,
    std::chrono::milliseconds request_patience = kInstanceRequestPatience,
    std::size_t max_pending = kInstanceMaxPendingClients);

// Whether a channel that refuses the connection is tried again: the copy may still be starting,
// or it serves already (a copy that held the lock long before), and a refusal means nobody does.
enum class ChannelWait { until_served, served_now };

// Asks the copy serving `folder`'s channel to show its main window; succeeds once it answered
// that it did. With `until_served` a channel not there yet (a copy still starting) is tried again
// until `patience` has passed; the answer is awaited as long.
Status ask_running_copy_to_show(const Path& folder, std::chrono::milliseconds patience,
                                ChannelWait wait = ChannelWait::until_served);

}  // namespace orlu::platform
