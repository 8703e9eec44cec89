// A native top-level window as every layer names it: an X window id; 0 means none.
#pragma once

#include <cstdint>

namespace orlu {

using WindowHandle = std::uint64_t;

}  // namespace orlu
