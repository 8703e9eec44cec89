// The program's entry: the libraries' settings go into the environment before anything else (the
// program starts afresh once with them, so that the libraries see them as they load), then
// everything happens in run(), which ends the process.
#include "platform/child_environment.h"
#include "program/library_environment.h"
#include "program/startup.h"

int main(int /*argc*/, char** argv) {
  orlu::platform::start_with_own_environment(orlu::program::kLibraryEnvironment, argv);
  orlu::program::run();
}
