#include "screen_dump.h"

#include "platform/host/cp437.h"

namespace testing_pc {

namespace {

template <typename Cell>
std::string dump(const platform::host::video_memory& video, std::uint16_t segment, int first_row, int last_row,
                 int left, int right, Cell cell) {
    std::string out;
    const auto& words = video.screen(segment);
    for (int row = first_row; row <= last_row; ++row) {
        for (int column = left; column <= right; ++column)
            cell(words[static_cast<std::size_t>(row * 80 + column)], out);
        out += '\n';
    }
    return out;
}

constexpr char hex[] = "0123456789ABCDEF";

}  // namespace

std::string text_dump(const platform::host::video_memory& video, std::uint16_t segment, int first_row, int last_row,
                      int left, int right) {
    return dump(video, segment, first_row, last_row, left, right, [](std::uint16_t word, std::string& out) {
        const auto utf8 = platform::host::encode_utf8(platform::host::cp437_unicode[word & 0xFF]);
        out.append(utf8.bytes.data(), utf8.size);
    });
}

std::string background_dump(const platform::host::video_memory& video, std::uint16_t segment, int first_row,
                            int last_row, int left, int right) {
    return dump(video, segment, first_row, last_row, left, right,
                [](std::uint16_t word, std::string& out) { out += hex[(word >> 12) & 0xF]; });
}

std::string attribute_dump(const platform::host::video_memory& video, std::uint16_t segment, int first_row,
                           int last_row, int left, int right) {
    return dump(video, segment, first_row, last_row, left, right, [](std::uint16_t word, std::string& out) {
        out += hex[(word >> 12) & 0xF];
        out += hex[(word >> 8) & 0xF];
    });
}

}  // namespace testing_pc
