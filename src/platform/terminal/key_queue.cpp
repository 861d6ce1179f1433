#include "platform/terminal/key_queue.h"

namespace platform::terminal {

namespace {

constexpr std::uint8_t escape = 27;
// Ctrl-@ gives a zero character code, which DOS can only deliver as an extended key: 0, then 3.
constexpr std::uint8_t ctrl_at_scan = 3;

}  // namespace

bool key_queue::push(const pc_key& key) {
    const bool is_escape = !key.extended && key.code == escape;
    if (size_ >= (is_escape ? slots : capacity)) return false;
    ring_[(first_ + size_) % slots] = key;
    ++size_;
    return true;
}

std::uint8_t key_queue::pop_byte() {
    if (size_ == 0 && !second_byte_) return 0;
    if (second_byte_) {
        second_byte_ = false;
        return scan_;
    }
    const pc_key key = ring_[first_];
    first_ = (first_ + 1) % slots;
    --size_;
    if (!key.extended && key.code != 0) return key.code;
    second_byte_ = true;
    scan_ = key.extended ? key.code : ctrl_at_scan;
    return 0;
}

}  // namespace platform::terminal
