// libFuzzer target: arbitrary bytes, split into chunks fed at arbitrary times, never break the decoder.
// Each control byte gives the next chunk's length (low 4 bits) and the time step before it (high 4).
// Build: clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//        src/platform/terminal/input_decoder.cpp tests/input_decoder_fuzz.cpp -o input_decoder_fuzz
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/terminal/input_decoder.h"

using namespace platform::terminal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input_decoder d({{"\x1b[Z", {true, 15}}, {"\x1bOw", {true, 71}}, {"\x1b[1;2P", {true, 84}}});
    std::uint64_t now = 0, fed = 0, events = 0;
    const auto drain = [&] {
        for (input_event e; d.next(e); ++events) {
            const mouse_event& m = e.mouse;
            if (e.type == input_event::kind::mouse &&
                (m.column < 0 || m.column > 79 || m.row < 0 || m.row > 24 || m.buttons > 7))
                std::abort();
        }
        if (events > fed) std::abort();  // every event takes at least one byte
    };
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t control = data[i++];
        const std::size_t n = std::min<std::size_t>(control & 15, size - i);
        now += (control >> 4) * 4;  // 0..60 ms
        d.feed({reinterpret_cast<const char*>(data + i), n}, now);
        i += n, fed += n;
        if (d.deadline() && *d.deadline() <= now) std::abort();  // feed() resolved what was due
        drain();
    }
    d.advance(now + input_decoder::escape_timeout_ms);
    if (d.deadline()) std::abort();  // nothing is left waiting once the time-out has passed
    drain();
    return 0;
}
