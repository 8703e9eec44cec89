// The program's entry: the web engine's settings go into the environment before anything else
// (the program starts afresh once with them, so that the engine's libraries see them as they
// load), then everything happens in run(), which ends the process.
#include "platform/child_environment.h"
#include "program/engine_environment.h"
#include "program/startup.h"

int main(int /*argc*/, char** argv) {
  orlu::platform::start_with_own_environment(orlu::app::kEngineEnvironment, argv);
  orlu::app::run();
}
