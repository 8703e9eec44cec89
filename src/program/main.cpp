// The program's entry: the libraries' settings go into the environment first, then everything
// happens in run(), which ends the process.
#include "program/library_environment.h"
#include "program/startup.h"

int main() {
  orlu::platform::set_own_environment(orlu::program::kLibraryEnvironment);
  orlu::program::run();
}
