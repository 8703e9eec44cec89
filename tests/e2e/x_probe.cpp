// What the end-to-end run asks of the X server that no command-line tool answers, through the
// window tests' own queries: the area of a window's input region (the points that take clicks).
//
//   orlu_e2e_x_probe input-area WINDOW    (WINDOW in hexadecimal 0x... or decimal; on $DISPLAY)
//
// Prints the area in pixels; exit 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/x_queries.h"

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  char* end = nullptr;
  const unsigned long window = argc == 3 ? std::strtoul(argv[2], &end, 0) : 0;
  if (argc != 3 || std::string(argv[1]) != "input-area" || end == argv[2] || *end != '\0' ||
      window == 0 || window > 0xffffffffUL || display == nullptr) {
    std::fputs("usage: DISPLAY=:N orlu_e2e_x_probe input-area WINDOW\n", stderr);
    return 2;
  }
  orlu::testing::XQueries queries(display);
  std::printf("%d\n", orlu::testing::area(queries.input_region(static_cast<xcb_window_t>(window))));
  return 0;
}
