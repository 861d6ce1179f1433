// The page, stood in for on the host: the imports web_pc calls, over a script of inputs and a clock
// that moves only when the module waits. A wait that could only end by the user's doing, with nothing
// left in the script, ends the run as the user leaving would not: it throws, so a fault fails the test
// instead of hanging it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/web/page.h"

namespace testing_page {

using frame = std::array<std::uint16_t, 2000>;

struct scripted_input {
    std::uint32_t at_ms;  // on the page's clock
    platform::web::page_event event;
};

struct ran_out_of_input {};
struct page_exited {
    int status;
};

struct stand_in_page {
    std::uint32_t now_ms = 0;
    std::deque<scripted_input> inputs;  // in the order of their times
    std::vector<std::int32_t> waits;    // each wait's time-out
    std::vector<frame> presents;
    std::vector<frame> written;  // each present's screen as the viewer wrote it, without the pointer

    void key(std::uint32_t at_ms, bool extended, int code) {
        inputs.push_back({at_ms, {platform::web::key_event, extended ? 1 : 0, code, 0}});
    }
    void mouse(std::uint32_t at_ms, int column, int row, int buttons) {
        inputs.push_back({at_ms, {platform::web::mouse_event, column, row, buttons}});
    }
};

// The page the imports act on while a test runs; one at a time.
class page_in_use {
public:
    explicit page_in_use(stand_in_page& page);
    ~page_in_use();
    page_in_use(const page_in_use&) = delete;
    page_in_use& operator=(const page_in_use&) = delete;
};

}  // namespace testing_page
