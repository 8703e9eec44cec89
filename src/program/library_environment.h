// Settings of the libraries the program loads that exist only as environment variables: the one
// list, set first thing in main() for the program and the web engine's processes it starts.
// Programs the companion starts itself (the link helper, a restart) get the user's environment
// instead.
#pragma once

#include <array>

#include "platform/child_environment.h"

namespace orlu::program {

inline constexpr std::array kLibraryEnvironment = {
    // The page is drawn without the GPU (hardware acceleration NEVER), so the DMA-BUF renderer
    // only costs memory: about 5 MiB in the program and the web process together.
    platform::EnvironmentVariable{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
    // Nothing of ours draws with OpenGL through the toolkit. Left to itself, the toolkit opens the
    // display's GLX at start to pick its visuals, loading Mesa's driver and its libLLVM on the
    // main thread: about 0.1 s of each start, before the window exists.
    platform::EnvironmentVariable{"GDK_GL", "disable"},
    // The page's scripts are small and run the interpreter only. With a JIT, the executable
    // memory's allocator keeps a scavenger thread that wakes about 16 times after every poll
    // the hidden page makes; the optimising tiers also cost the web process 4 to 8 MiB.
    platform::EnvironmentVariable{"JSC_useJIT", "0"},
    // The system's allocator in place of the engine's in the web engine's processes: the engine's
    // scavenger thread otherwise wakes after every burst of allocation, long after the work is
    // done. The program's own process reads it too early, in the engine library's initialiser,
    // and keeps the engine's allocator: starting the program a second time for that alone cost
    // every library's dynamic linking again, about 0.1 s of each start.
    platform::EnvironmentVariable{"Malloc", "1"},
    // The system's allocator keeps its threshold for separate mappings where it starts, 128 KiB,
    // instead of raising it after each large free: a large picture decoded and freed again (the
    // title bar's icon, 6 MiB) then goes back to the system instead of staying in the heap.
    platform::EnvironmentVariable{"MALLOC_MMAP_THRESHOLD_", "131072"},
    // Two heaps for all threads instead of one a thread: each thread's own heap keeps its freed
    // memory to itself (about 1 MiB in the program at rest, measured with tools/measure_memory,
    // more during a match), and none of the threads allocates often enough to wait for another.
    platform::EnvironmentVariable{"MALLOC_ARENA_MAX", "2"},
    // The garbage collector marks on the thread that runs the page: its helper threads, one a
    // core, woke about 10 times a second at rest and about 200 times during a match for a heap
    // of a few MiB.
    platform::EnvironmentVariable{"JSC_numberOfGCMarkers", "1"},
    platform::EnvironmentVariable{"JSC_useParallelMarkingConstraintSolver", "0"},
    platform::EnvironmentVariable{"JSC_useConcurrentGC", "0"},
    // libcurl's packaging loads GnuTLS (through librtmp) beside OpenSSL, which does the TLS; left
    // to itself GnuTLS initialises on load and keeps 0.6 MiB of the program for nothing. Whatever
    // does use it (the engine's network process) initialises it by its own call.
    platform::EnvironmentVariable{"GNUTLS_NO_IMPLICIT_INIT", "1"},
};

}  // namespace orlu::program
