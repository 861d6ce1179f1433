#include "control/program.h"

namespace control {

program::program(platform::pc& machine)
    : runtime_(machine),
      environment_(runtime_),
      files_(machine, environment_),
      settings_(files_),
      screen_(machine, environment_, settings_.settings()),
      keyboard_(machine),
      topics_(runtime_, screen_),
      hit_tester_(runtime_),
      viewer_({machine, environment_, settings_, screen_, keyboard_, topics_, hit_tester_}) {}

void program::run() {
    environment_.check_dos_version();
    // The settings took their initial values when they were built, before anything could read them.
    topics_.build_tables();
    viewer_.help_viewer_main();
    runtime_.end_sequence();
}

void run_program(platform::pc& machine) {
    program p(machine);
    p.run();
}

}  // namespace control
