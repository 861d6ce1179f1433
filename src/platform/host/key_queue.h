// The keyboard buffer between a back-end's input and DOS character input: decoded keys in the order
// they came, handed out as the bytes DOS function 07h gives (an extended key is 0, then its scan code).
// Bounded, so a flood costs fixed memory: when it is full an ordinary key is dropped, but an
// Escape never is, since it is how the user ends the viewer whatever came before it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/host/pc_keyboard.h"

namespace platform::host {

class key_queue {
public:
    // Far more than a pasted burst of a few thousand keys; the viewer works through a full queue
    // in milliseconds, so an Escape at its end still acts at once.
    static constexpr std::size_t capacity = 8192;

    // False when the key was dropped. One slot beyond the capacity is kept for an Escape; an
    // Escape dropped because even that is taken has another Escape queued before it.
    bool push(const pc_key& key);
    bool empty() const { return size_ == 0 && !second_byte_; }
    bool full() const { return size_ >= capacity; }
    // The next DOS byte; empty() must be false.
    std::uint8_t pop_byte();

private:
    static constexpr std::size_t slots = capacity + 1;

    // Two bytes a key, whether it is extended and its code. A slot is written before it is read, so
    // the ring is never cleared: clearing its 16 KiB was a noticeable part of the start.
    std::array<std::uint8_t, 2 * slots> ring_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    bool second_byte_ = false;  // the scan code of the key last begun is still to come
    std::uint8_t scan_ = 0;
};

}  // namespace platform::host
