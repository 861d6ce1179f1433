// The program entry: brings the units up in order on the given PC, runs the viewer and ends the
// process through the end sequence, status 0, on every path.
#pragma once

#include "console/dos_file.h"
#include "console/environment.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/settings.h"
#include "control/help_viewer.h"
#include "help/hit_test.h"
#include "help/topic_list.h"
#include "platform/pc.h"
#include "platform/runtime.h"

namespace control {

// Every unit of the viewer, wired together; all program-wide state lives in these members.
class program {
public:
    explicit program(platform::pc& machine);
    program(const program&) = delete;
    program& operator=(const program&) = delete;

    // Checks the DOS version, builds the topic tables, runs the viewer, then the end sequence. A failure
    // at any depth ends in the end sequence as well.
    [[noreturn]] void run();

    const platform::runtime& runtime() const { return runtime_; }
    const help_viewer& viewer() const { return viewer_; }

private:
    platform::runtime runtime_;
    console::environment environment_;
    console::dos_files files_;
    console::settings_reader settings_;
    console::screen screen_;
    console::keyboard keyboard_;
    help::topic_list topics_;
    help::mouse_hit_tester hit_tester_;
    help_viewer viewer_;
};

[[noreturn]] void run_program(platform::pc& machine);

}  // namespace control
