// libFuzzer target: the settings reader over a settings file holding whatever bytes, of any length.
// A small in-memory PC serves the file; a model of the seven reads (3, 2, 1, 1, 2, 2 and 52 bytes,
// each taking what the file still holds and leaving the rest of its field as it was) says what every
// field must hold afterwards, and the target aborts on any difference or on a call out of order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/dos_file.h"
#include "console/environment.h"
#include "console/settings.h"
#include "platform/runtime.h"

namespace {

constexpr std::uint16_t settings_handle = 5;
constexpr std::size_t read_sizes[] = {3, 2, 1, 1, 2, 2, 52};

[[noreturn]] void unexpected() { std::abort(); }

// A PC with one file in its current directory and nothing else the reader may touch.
class file_pc final : public platform::pc {
public:
    file_pc(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t reads = 0;  // how many reads were asked for
    bool closed = false;

    std::uint16_t dos_version() override { return 0x0005; }
    platform::dos_answer dos_open(std::uint8_t mode, const char* name_z) override {
        // Read and write access, no inheritance, compatibility sharing: 82h under DOS 5; opened once.
        if (opened_ || mode != 0x82 || std::string_view(name_z) != "QL_CONFG.DEF") unexpected();
        opened_ = true;
        return {false, settings_handle};
    }
    platform::dos_answer dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) override {
        if (handle != settings_handle || closed || reads >= std::size(read_sizes) || count != read_sizes[reads])
            unexpected();
        ++reads;
        const std::size_t n = std::min<std::size_t>(count, size_ - position_);
        if (n > 0) std::memcpy(buffer, data_ + position_, n);
        position_ += n;
        return {false, static_cast<std::uint16_t>(n)};
    }
    platform::dos_answer dos_close(std::uint16_t handle) override {
        if (handle != settings_handle || closed) unexpected();
        closed = true;
        return {false, 0};
    }

    // Nothing else is the reader's business.
    std::uint8_t dos_char_input() override { unexpected(); }
    [[noreturn]] void exit_program(std::uint8_t) override { unexpected(); }
    platform::far_pointer get_vector(std::uint8_t) override { unexpected(); }
    void set_vector(std::uint8_t, platform::far_pointer) override { unexpected(); }
    platform::video_state bios_video_mode() override { unexpected(); }
    void bios_scroll_up(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override {
        unexpected();
    }
    void bios_set_cursor(std::uint8_t, std::uint8_t, std::uint8_t) override { unexpected(); }
    void bios_write_char_attr(std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t) override { unexpected(); }
    bool bios_keystroke_waiting() override { unexpected(); }
    void poke16(std::uint16_t, std::uint16_t, std::uint16_t) override { unexpected(); }
    std::uint16_t peek16(std::uint16_t, std::uint16_t) override { unexpected(); }
    void wait_for_tick() override { unexpected(); }
    platform::far_pointer tick_counter_address() override { unexpected(); }
    std::uint16_t mouse_reset() override { unexpected(); }
    void mouse_set_ratio(std::uint16_t, std::uint16_t) override { unexpected(); }
    platform::mouse_reading mouse_read_state() override { unexpected(); }
    void mouse_set_text_pointer(std::uint16_t, std::uint16_t, std::uint16_t) override { unexpected(); }
    void mouse_show() override { unexpected(); }
    void mouse_hide() override { unexpected(); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool opened_ = false;
};

// The model: the first 11 bytes of the file laid over the defaults' own bytes, field by field, as
// the seven reads take them; the 52-byte text field is read and thrown away.
struct model {
    std::array<std::uint8_t, 11> bytes = {0, 2, 7, 2, 0, 1, 0, 8, 0, 16, 0};

    model(const std::uint8_t* data, std::size_t size) {
        std::size_t offset = 0;
        for (const std::size_t field : read_sizes) {
            const std::size_t taken = std::min(field, size > offset ? size - offset : 0);
            for (std::size_t i = 0; i < taken && offset + i < bytes.size(); ++i) bytes[offset + i] = data[offset + i];
            offset += field;
        }
    }
    std::uint16_t word(std::size_t at) const { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    file_pc machine(data, size);
    platform::runtime rt(machine);
    console::environment env(rt);
    env.check_dos_version();
    console::dos_files files(machine, env);
    console::settings_reader reader(files);
    reader.read_settings();

    if (machine.reads != std::size(read_sizes) || !machine.closed) std::abort();
    const model want(data, size);
    const console::display_settings& got = reader.settings();
    if (got.colours.foreground != want.bytes[0] || got.colours.background != want.bytes[1] ||
        got.colours.highlight_background != want.bytes[2] || got.mouse.pointer_mask != want.word(3) ||
        got.mouse.mouse_enabled != want.bytes[5] || got.mouse.swap_buttons != want.bytes[6] ||
        got.mouse.horizontal_ratio != want.word(7) || got.mouse.vertical_ratio != want.word(9))
        std::abort();
    return 0;
}
