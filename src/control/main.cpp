// The terminal program: the viewer on the PC that the terminal it runs in stands for.
#include "control/program.h"
#include "platform/terminal/terminal_pc.h"

int main() {
    platform::terminal::terminal_pc machine;
    control::run_program(machine);
}
