#include "help/hit_test.h"

namespace help {

hit_code mouse_hit_tester::mouse_hit_test(int row, int column, const mouse_state& current) {
    hit_code code = hit_none;
    if (current.buttons == left_button_alone) {
        code = hit_at(row, column);
        rt_.timed_pause(hit_pause_ms);
    }
    previous_ = current;
    return code;
}

}  // namespace help
