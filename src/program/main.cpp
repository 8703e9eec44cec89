// The program's entry: everything happens in run(), which ends the process.
#include "program/startup.h"

int main() {
  orlu::app::run();
}
