#include "platform/host/mouse_driver.h"

#include <cstdint>

namespace platform::host {

namespace {

bool same(const mouse_reading& a, const mouse_reading& b) { return a.buttons == b.buttons && a.x == b.x && a.y == b.y; }

// The counter is a 16-bit register on the PC; hiding without end saturates instead of wrapping.
constexpr int lowest_counter = INT16_MIN;

}  // namespace

void mouse_driver::reset(bool present) {
    const std::optional<cell> newest = newest_;
    *this = mouse_driver{};
    newest_ = newest;
    present_ = present;
}

bool mouse_driver::report(cell where, std::uint16_t buttons) {
    newest_ = where;
    const mouse_reading reading{static_cast<std::int16_t>(buttons),
                                static_cast<std::int16_t>(where.column * cell_pixels),
                                static_cast<std::int16_t>(where.row * cell_pixels)};
    if (same(size_ == 0 ? current_ : at(size_ - 1), reading)) return false;
    // A motion after a motion with the same buttons: only where it ended matters. A press or a
    // release is kept, so a click is seen even when both halves come before the next read.
    const std::int16_t before_last = size_ >= 2 ? at(size_ - 2).buttons : current_.buttons;
    if (size_ > 0 && at(size_ - 1).buttons == before_last && before_last == reading.buttons) {
        at(size_ - 1) = reading;
        return true;
    }
    push(reading);
    return true;
}

void mouse_driver::push(const mouse_reading& reading) {
    if (size_ == max_pending) {
        first_ = (first_ + 1) % max_pending;
        --size_;
    }
    at(size_) = reading;
    ++size_;
}

mouse_driver::read_result mouse_driver::read() {
    if (size_ == 0) return {current_, false};
    const mouse_reading next = at(0);
    first_ = (first_ + 1) % max_pending;
    --size_;
    const bool changed = !same(next, current_);
    current_ = next;
    return {current_, changed};
}

void mouse_driver::set_ratio(std::uint16_t horizontal, std::uint16_t vertical) {
    // The back-ends report cells, not mickeys: kept, but they change nothing.
    horizontal_ratio_ = horizontal;
    vertical_ratio_ = vertical;
}

void mouse_driver::set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) {
    pointer_type_ = type;
    screen_mask_ = screen_mask;
    cursor_mask_ = cursor_mask;
}

void mouse_driver::show() {
    if (show_counter_ < 0) ++show_counter_;
}

void mouse_driver::hide() {
    if (show_counter_ > lowest_counter) --show_counter_;
}

text_pointer mouse_driver::pointer() const {
    text_pointer look;
    look.screen_mask = screen_mask_;
    look.cursor_mask = cursor_mask_;
    look.visible = present_ && shown() && pointer_type_ == 0 && newest_.has_value();
    if (look.visible) {
        look.column = newest_->column;
        look.row = newest_->row;
    }
    return look;
}

}  // namespace platform::host
