// A slow link (SSH over a congested network, a serial line): the terminal takes the viewer's output
// at 2 KB/s, so the viewer's writes are held up for long stretches while keys go on coming. No key
// is taken apart into an Escape and letters, and none is lost. The decoder's side of this (bytes
// read long after they came) is played through its clock in its own tests, over 10,000 keys; here
// the real program, for two seconds, reads and times keys while its writes wait.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "pty_harness.h"

namespace {

using testing_pc::pty_terminal;
using testing_pc::title_column;
using testing_pc::title_row;
using steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t link_bytes_per_second = 2048;
constexpr std::string_view down = "\x1b[B";

// The terminal's end of the link: it reads the program's output no faster than the link carries it.
class slow_link {
public:
    explicit slow_link(pty_terminal& term) : term_(term), start_(steady::now()) {}

    // Lets `time` pass, reading what the link carries meanwhile.
    void wait(std::chrono::microseconds time) {
        const auto until = steady::now() + time;
        do {
            carry();
            std::this_thread::sleep_for(1ms);
        } while (steady::now() < until);
    }

private:
    // A link that had nothing to carry for a while does not then carry more than this at once.
    static constexpr std::size_t burst = link_bytes_per_second / 10;

    void carry() {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start_);
        const std::size_t allowed = link_bytes_per_second * static_cast<std::size_t>(elapsed.count()) / 1000;
        spent_ = std::max(spent_, allowed > burst ? allowed - burst : 0);
        if (allowed > spent_) spent_ += term_.read_at_most(allowed - spent_);
    }

    pty_terminal& term_;
    steady::time_point start_;
    std::size_t spent_ = 0;  // of what the link could have carried so far
};

// The topic the list highlights (in the title's colour), 1..18, or 0 when none is.
int selected_topic(const pty_terminal& term) {
    const VTermColor title = term.background(title_row, title_column);
    for (int topic = 1; topic <= 18; ++topic) {
        const VTermColor entry = term.background(topic + 3, 2);
        if (entry.rgb.red == title.rgb.red && entry.rgb.green == title.rgb.green && entry.rgb.blue == title.rgb.blue)
            return topic;
    }
    return 0;
}

// Where the selection is after `downs` Downs from the opening screen's topic 13: round the list of 18.
int topic_after(int downs) { return (13 - 1 + downs) % 18 + 1; }

// Once the terminal has read everything, the selection shows every Down counted; Escape still ends.
void expect_every_down_counted(testing_pc::running_viewer& v, int downs) {
    const int expected = topic_after(downs);
    EXPECT_TRUE(v.term.wait_until([&] { return selected_topic(v.term) == expected; }, 30s))
        << "topic " << selected_topic(v.term) << " selected after " << downs << " Downs, not " << expected;
    v.term.send("\x1b");
    const auto end = v.term.wait_for_exit(30s);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited_with(0));
}

// Downs back to back, each as its ESC and then, 5 ms later, its "[B" with the next Down's ESC: so
// the viewer reads a Down and an ESC, draws the Down, and its write is held up while the ESC waits.
TEST(SlowLinkPty, ADownWhoseHalvesComeWhileAWriteIsHeldUpIsStillOneDown) {
    testing_pc::running_viewer v;
    ASSERT_TRUE(v.opened());
    slow_link link(v.term);
    int downs = 0;
    std::string unsent;  // what the terminal has not taken yet goes first next time, in order
    const auto send = [&](std::string_view bytes) {
        unsent += bytes;
        unsent.erase(0, v.term.offer(unsent));
    };
    auto widest_gap = steady::duration::zero();
    send(down.substr(0, 1));
    for (const auto stop = steady::now() + 2s; steady::now() < stop && !v.term.wait_for_exit_unread(0ms);) {
        const auto sent = steady::now();
        link.wait(5ms);
        send(std::string(down.substr(1)) + std::string(down.substr(0, 1)));
        widest_gap = std::max(widest_gap, steady::now() - sent);
        ++downs;
    }
    send(down.substr(1));
    ++downs;
    const auto gap_ms = std::chrono::duration_cast<std::chrono::milliseconds>(widest_gap).count();
    const bool ended = v.term.wait_for_exit_unread(0ms).has_value();
    // Halves sent as far apart as the time-out are an Escape and two letters by right.
    if (ended && gap_ms >= 30)
        GTEST_SKIP() << "the machine was too busy: halves of a Down went " << gap_ms << " ms apart";
    ASSERT_FALSE(ended) << "a Down was taken as Escape after " << downs << " Downs";
    v.term.send(unsent);
    expect_every_down_counted(v, downs);
}

}  // namespace
