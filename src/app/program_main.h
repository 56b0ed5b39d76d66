#pragma once
#include <functional>

namespace krv {

class KorvaneLauncher;

// The whole program: the application, its look, the launcher, the quit signals and the event
// loop; returns the exit code. `started`, when given, runs once the launcher is built and
// before the event loop (the end-to-end tests drive the program from there).
int run_program(int argc, char** argv, const std::function<void(KorvaneLauncher&)>& started = {});

}  // namespace krv
