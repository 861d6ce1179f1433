// The DOS program: the viewer on the PC it runs on. The start-up code calls this once.
#include "control/program.h"
#include "platform/dos/dos_pc.h"

extern "C" [[noreturn]] void qlhelp_dos_main() {
    platform::dos::dos_pc machine;
    machine.ignore_ctrl_break();
    control::run_program(machine);
}
