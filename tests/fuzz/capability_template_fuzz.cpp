// libFuzzer target: any terminfo string, with any parameter count and numbers, is either refused or
// filled, a fill is bounded by the string's size, and its length worked out without writing it is the
// fill's. The first byte gives the parameter count, the next eight the two numbers; the rest is the string.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/terminal/capability_template.h"

using platform::terminal::capability_template;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) return 0;
    const int parameters = data[0] % 4;  // 3: more than any capability takes, always refused
    std::int32_t numbers[2];
    std::memcpy(numbers, data + 1, sizeof numbers);
    const std::string_view text(reinterpret_cast<const char*>(data + 9), size - 9);
    const auto parsed = capability_template::parse(text, parameters);
    if (parameters > 2 && parsed) std::abort();
    if (text.find("%s") != std::string_view::npos && text.find("%%") == std::string_view::npos && parsed)
        std::abort();  // a string parameter is never filled from a number
    if (!parsed) return 0;
    const std::string out = (*parsed)(numbers[0], numbers[1]);
    if (out.size() > 64 * (text.size() + 1)) std::abort();                 // each step writes at most a field
    if (parsed->size(numbers[0], numbers[1]) != out.size()) std::abort();  // worked out without writing, the same
    (void)capability_template::asks_for_parameters(text);
    return 0;
}
