// When a resize repaints the screen: every resize asks for a full repaint, but a storm of them
// (a window being dragged, or a flood of SIGWINCH) must not cost one each. The repaint waits until
// no other resize has come for a moment, and never longer than a little after the first. Pure: told
// the time, it says when the repaint is due.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace platform::host {

class resize_rule {
public:
    using microseconds = std::chrono::microseconds;
    static constexpr microseconds settle{20000};
    static constexpr microseconds latest{100000};

    void resized(microseconds now) {
        if (!pending_) first_ = now;
        pending_ = true;
        last_ = now;
    }
    bool pending() const { return pending_; }
    // When the pending repaint falls due; empty when none is pending.
    std::optional<microseconds> deadline() const {
        if (!pending_) return std::nullopt;
        return std::min(last_ + settle, first_ + latest);
    }
    bool due(microseconds now) const { return pending_ && now >= std::min(last_ + settle, first_ + latest); }
    void repainted() { pending_ = false; }

private:
    bool pending_ = false;
    microseconds first_{};  // the first resize not yet repainted
    microseconds last_{};
};

}  // namespace platform::host
