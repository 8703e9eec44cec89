// Settings of the web engine and its graphics libraries that exist only as environment variables:
// the one list, set by main() for the program and the engine's processes it starts. Programs the
// companion starts itself (the link helper, a restart) get the user's environment instead.
#pragma once

#include <array>

#include "platform/child_environment.h"

namespace orlu::app {

inline constexpr std::array kEngineEnvironment = {
    // The page is drawn without the GPU (hardware acceleration NEVER): no DMA-BUF renderer.
    platform::EnvironmentVariable{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
    // JavaScriptCore's optimising tiers cost memory and buy nothing on this small page.
    platform::EnvironmentVariable{"JSC_useDFGJIT", "0"},
    platform::EnvironmentVariable{"JSC_useFTLJIT", "0"},
};

}  // namespace orlu::app
