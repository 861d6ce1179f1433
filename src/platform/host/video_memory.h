// The PC's text video memory and the BIOS video services that work on it, for every back-end over
// emulated hardware: B800h (colour text), B000h (monochrome text) and A000h, with the BIOS cursor of
// each page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/host/text_mode.h"

namespace platform::host {

inline constexpr std::uint16_t colour_segment = 0xB800;
inline constexpr std::uint16_t mono_segment = 0xB000;
inline constexpr std::uint16_t graphics_segment = 0xA000;

// The segment the BIOS text services of a video mode write to, for the emulated PC; the viewer reaches
// its own from the mode the BIOS reports, as the program it re-creates did.
constexpr std::uint16_t segment_of_mode(std::uint8_t mode) {
    if (mode == mono_text_mode) return mono_segment;
    if (mode == 10) return graphics_segment;
    return colour_segment;
}

class video_memory {
public:
    static constexpr int columns = text_columns;
    static constexpr int rows = text_rows;
    static constexpr int cells = columns * rows;
    static constexpr std::uint16_t segment_bytes = 0x8000;  // 8 display pages of 4 KiB
    static constexpr int pages = 8;

    explicit video_memory(std::uint8_t mode = colour_text_mode) : mode_(mode) {}

    std::uint8_t mode() const { return mode_; }
    void set_mode(std::uint8_t mode) { mode_ = mode; }
    // The segment the BIOS text services write to in the current mode.
    std::uint16_t bios_segment() const { return segment_of_mode(mode_); }

    void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word);
    std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) const;

    // BIOS video service 06h with AL = lines (0 blanks the whole window); edges inclusive.
    void scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
                   std::uint8_t right);
    void set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column);
    // BIOS video service 09h: count copies from the page's cursor onwards; the cursor stays.
    void write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute, std::uint16_t count);

    struct cursor_position {
        std::uint8_t row = 0;
        std::uint8_t column = 0;
    };
    cursor_position cursor(std::uint8_t page = 0) const { return cursors_[page & (pages - 1)]; }

    // Page 0 of a segment as 2,000 cell words, and which of them anyone has stored to.
    const std::array<std::uint16_t, cells>& screen(std::uint16_t segment) const;
    const std::array<std::uint8_t, cells>& written(std::uint16_t segment) const;
    // Fills page 0 of a segment without marking anything written (what the screen held before).
    void preset(std::uint16_t segment, std::uint16_t word);
    // Counts every store, so a back-end can tell cheaply whether anything changed.
    std::uint32_t generation() const { return generation_; }

private:
    // Each word is kept once: page 0 (what the screen shows) first, then the rest of the segment.
    struct segment_memory {
        using rest_of_segment = std::array<std::uint16_t, segment_bytes / 2 - cells>;
        std::array<std::uint16_t, cells> page0{};
        std::array<std::uint8_t, cells> written{};
        // The other pages, made at their first store: the viewer draws on page 0 alone, and clearing
        // the whole segment at the start is most of what making it costs.
        std::unique_ptr<rest_of_segment> beyond;
        std::uint16_t word(std::size_t index) const {
            if (index < cells) return page0[index];
            return beyond ? (*beyond)[index - cells] : 0;
        }
    };
    // A segment's memory is made at its first store: a run uses one of the three, and the others
    // would only cost resident memory. Until then it reads as zeros.
    static int index_of(std::uint16_t segment);
    segment_memory* writable(std::uint16_t segment);
    static void make(std::unique_ptr<segment_memory>& memory);
    const segment_memory* find(std::uint16_t segment) const;
    static const segment_memory& untouched();
    void store(segment_memory& memory, std::uint16_t word_index, std::uint16_t word);
    static void store_beyond(segment_memory& memory, std::uint16_t word_index, std::uint16_t word);
    void poke16_rest(std::uint16_t segment, std::uint16_t offset, std::uint16_t word);

    std::uint8_t mode_;
    std::array<cursor_position, pages> cursors_{};
    std::array<std::unique_ptr<segment_memory>, 3> segments_{};  // colour, monochrome, graphics
    std::uint32_t generation_ = 0;
};

// The stores, nearly every call the viewer makes, inline where the back-ends forward them.

inline int video_memory::index_of(std::uint16_t segment) {
    // The colour segment first: nearly every run uses it alone.
    if (segment == colour_segment) return 0;
    if (segment == mono_segment) return 1;
    if (segment == graphics_segment) return 2;
    return -1;
}

inline video_memory::segment_memory* video_memory::writable(std::uint16_t segment) {
    const int index = index_of(segment);
    if (index < 0) return nullptr;
    std::unique_ptr<segment_memory>& memory = segments_[static_cast<std::size_t>(index)];
    if (!memory) make(memory);
    return memory.get();
}

inline void video_memory::store(segment_memory& memory, std::uint16_t word_index, std::uint16_t word) {
    if (word_index < cells) {
        memory.page0[word_index] = word;
        memory.written[word_index] = 1;
    } else {
        store_beyond(memory, word_index, word);
    }
    ++generation_;
}

inline void video_memory::poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
    // Nearly every store is to a cell of page 0 of a segment already made: that one is done here,
    // with nothing to call, and the rest out of line.
    const int index = index_of(segment);
    if (index >= 0 && offset < cells * 2 && (offset & 1) == 0) [[likely]] {
        if (segment_memory* memory = segments_[static_cast<std::size_t>(index)].get(); memory != nullptr) [[likely]] {
            memory->page0[offset / 2] = word;
            memory->written[offset / 2] = 1;
            ++generation_;
            return;
        }
    }
    poke16_rest(segment, offset, word);
}

}  // namespace platform::host
