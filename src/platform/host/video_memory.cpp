#include "platform/host/video_memory.h"

#include <algorithm>

namespace platform::host {

// Apart from the lookup, so that a store, which is nearly every call, stays small enough to inline.
void video_memory::make(std::unique_ptr<segment_memory>& memory) { memory = std::make_unique<segment_memory>(); }

const video_memory::segment_memory* video_memory::find(std::uint16_t segment) const {
    const int index = index_of(segment);
    return index < 0 ? nullptr : segments_[static_cast<std::size_t>(index)].get();
}

const video_memory::segment_memory& video_memory::untouched() {
    static const segment_memory zeros{};
    return zeros;
}

void video_memory::poke16_rest(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
    // Odd offsets and offsets past the emulated pages land nowhere; the viewer never makes them.
    if ((offset & 1) != 0 || offset >= segment_bytes) return;
    segment_memory* memory = writable(segment);
    if (memory == nullptr) return;
    store(*memory, static_cast<std::uint16_t>(offset / 2), word);
}

void video_memory::store_beyond(segment_memory& memory, std::uint16_t word_index, std::uint16_t word) {
    if (!memory.beyond) memory.beyond = std::make_unique<segment_memory::rest_of_segment>();
    (*memory.beyond)[word_index - cells] = word;
}

std::uint16_t video_memory::peek16(std::uint16_t segment, std::uint16_t offset) const {
    const segment_memory* memory = find(segment);
    if (memory == nullptr || (offset & 1) != 0 || offset >= segment_bytes) return 0;
    return memory->word(offset / 2u);
}

void video_memory::scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                             std::uint8_t bottom, std::uint8_t right) {
    segment_memory& memory = *writable(bios_segment());
    const int r = std::min<int>(right, columns - 1);
    const int b = std::min<int>(bottom, rows - 1);
    if (top > b || left > r) return;
    const int height = b - top + 1;
    const int shift = (lines == 0 || lines >= height) ? height : lines;
    const std::uint16_t blank = static_cast<std::uint16_t>(attribute << 8 | 0x20);
    const int width = r - left + 1;
    std::ptrdiff_t blank_row = -1;  // the first row blanked, which the rows below it copy
    for (int row = top; row <= b; ++row) {
        // Row by row, as the BIOS moves them: each cell of the window stored once, and counted.
        const std::ptrdiff_t to = row * columns + left;
        const int from = row + shift;
        if (from <= b) {
            std::copy_n(memory.page0.begin() + from * columns + left, width, memory.page0.begin() + to);
        } else if (blank_row < 0) {
            std::fill_n(memory.page0.begin() + to, width, blank);
            blank_row = to;
        } else {
            std::copy_n(memory.page0.begin() + blank_row, width, memory.page0.begin() + to);
        }
        std::fill_n(memory.written.begin() + to, width, std::uint8_t{1});
        generation_ += static_cast<std::uint32_t>(width);
    }
}

void video_memory::set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    cursors_[page & (pages - 1)] = {row, column};
}

void video_memory::write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                                   std::uint16_t count) {
    segment_memory& memory = *writable(bios_segment());
    const cursor_position at = cursor(page);
    const int page_words = 0x1000 / 2;
    const int base = (page & (pages - 1)) * page_words;
    const int first = at.row * columns + at.column;
    const std::uint16_t word = static_cast<std::uint16_t>(attribute << 8 | character);
    // The BIOS writes on from the cursor through memory; it stops at the end of the page.
    for (int i = 0; i < count && first + i < page_words; ++i)
        store(memory, static_cast<std::uint16_t>(base + first + i), word);
}

const std::array<std::uint16_t, video_memory::cells>& video_memory::screen(std::uint16_t segment) const {
    const segment_memory* memory = find(segment);
    return (memory != nullptr ? *memory : untouched()).page0;
}

const std::array<std::uint8_t, video_memory::cells>& video_memory::written(std::uint16_t segment) const {
    const segment_memory* memory = find(segment);
    return (memory != nullptr ? *memory : untouched()).written;
}

void video_memory::preset(std::uint16_t segment, std::uint16_t word) {
    segment_memory* memory = writable(segment);
    if (memory == nullptr) return;
    memory->page0.fill(word);
}

}  // namespace platform::host
