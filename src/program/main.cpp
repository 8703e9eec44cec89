// The program's entry: the web engine's settings go into the environment before any thread
// starts, then everything happens in run(), which ends the process.
#include "platform/child_environment.h"
#include "program/engine_environment.h"
#include "program/startup.h"

int main() {
  orlu::platform::add_own_environment(orlu::app::kEngineEnvironment);
  orlu::app::run();
}
