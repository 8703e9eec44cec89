// Settings of the web engine that exist only as environment variables: the one list, set by
// main() for the program and the engine's processes it starts. Programs the companion starts
// itself (the link helper, a restart) get the user's environment instead.
#pragma once

#include <array>

#include "platform/child_environment.h"

namespace orlu::app {

inline constexpr std::array kEngineEnvironment = {
    // The page is drawn without the GPU (hardware acceleration NEVER), so the DMA-BUF renderer
    // only costs memory: about 5 MiB in the program and the web process together.
    platform::EnvironmentVariable{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
    // JavaScriptCore's optimising tiers cost the web process 4 to 8 MiB; the baseline JIT stays,
    // as without any JIT the page's CPU time and wake-ups grow.
    platform::EnvironmentVariable{"JSC_useDFGJIT", "0"},
    platform::EnvironmentVariable{"JSC_useFTLJIT", "0"},
};

}  // namespace orlu::app
