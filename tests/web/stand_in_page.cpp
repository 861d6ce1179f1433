/*
 * Plays the page's side of the imports on one thread: time passes only inside page_wait, which
 * moves the clock to the next input or to the time-out. page_next_event then gives out the inputs
 * that have come due, in script order. Waits and presented frames are recorded in the
 * stand_in_page for the test to check. A page_in_use has to be alive around every call, since the
 * imports use the current page unchecked.
 */
#include "stand_in_page.h"

namespace testing_page {

namespace {

stand_in_page* current = nullptr;

// How long until the next input is due, on the page's clock, which wraps.
std::int32_t until_next(const stand_in_page& page) {
    // The unsigned difference read as signed stays right across the wrap: an input at 5 with the
    // clock at 0xFFFFFFF0 is 21 ms ahead. The script must not be empty.
    return static_cast<std::int32_t>(page.inputs.front().at_ms - page.now_ms);
}

}  // namespace

page_in_use::page_in_use(stand_in_page& page) { current = &page; }
page_in_use::~page_in_use() { current = nullptr; }

}  // namespace testing_page

using testing_page::current;
using testing_page::until_next;

extern "C" {

void page_wait(std::int32_t timeout_ms) {
    // Recorded first, so a wait that returns at once or throws is counted too.
    current->waits.push_back(timeout_ms);
    if (!current->inputs.empty() && until_next(*current) <= 0) return;  // something came already
    if (timeout_ms < 0) {
        if (current->inputs.empty()) throw testing_page::ran_out_of_input{};
        current->now_ms = current->inputs.front().at_ms;
        return;
    }
    const bool input_first = !current->inputs.empty() && until_next(*current) < timeout_ms;
    current->now_ms =
        input_first ? current->inputs.front().at_ms : current->now_ms + static_cast<std::uint32_t>(timeout_ms);
}

std::uint32_t page_now_ms() { return current->now_ms; }

std::int32_t page_next_event(platform::web::page_event* event) {
    if (current->inputs.empty() || until_next(*current) > 0) return platform::web::no_event;
    *event = current->inputs.front().event;
    current->inputs.pop_front();
    return event->kind;
}

void page_present(const std::uint16_t* cells, const std::uint16_t* written) {
    testing_page::frame shown{};
    testing_page::frame plain{};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i] = cells[i];
        plain[i] = written[i];
    }
    current->presents.push_back(shown);
    current->written.push_back(plain);
}

void page_exit(std::int32_t status) { throw testing_page::page_exited{status}; }

}  // extern "C"
