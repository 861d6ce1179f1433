#include "platform/host/key_queue.h"

namespace platform::host {

bool key_queue::push(const pc_key& key) {
    const bool is_escape = !key.extended && key.code == escape_code;
    if (size_ >= (is_escape ? slots : capacity)) return false;
    const std::size_t slot = (first_ + size_) % slots;
    ring_[2 * slot] = key.extended ? 1 : 0;
    ring_[2 * slot + 1] = key.code;
    ++size_;
    return true;
}

std::uint8_t key_queue::pop_byte() {
    if (size_ == 0 && !second_byte_) return 0;
    if (second_byte_) {
        second_byte_ = false;
        return scan_;
    }
    const pc_key key{ring_[2 * first_] != 0, ring_[2 * first_ + 1]};
    first_ = (first_ + 1) % slots;
    --size_;
    if (!key.extended) return key.code;
    second_byte_ = true;
    scan_ = key.code;
    return 0;
}

}  // namespace platform::host
