// The page tests' other side: the same inputs played on the scripted back-end, from the same units,
// giving every screen the page should show, for the browser's frames to be compared with cell for cell.
//
//   web_screens [--settings HEX] STEP...      STEP: k:HH (a key byte), x:HH (an extended key's scan
//                                             code), m:COLUMN,ROW,BUTTONS (the mouse)
//
// Prints one JSON object: "screens", the opening screen and then the screen after each step as 2,000
// cell words, and "exit", the exit status (-1 when the run had not ended after the last step).
//
// The page hands the viewer each input only once it has dealt with the one before, so the scripted
// back-end is given them the same way: the next step is released at the first keyboard poll after the
// viewer has taken the step before. The screens carry the software pointer as the web back-end draws
// it: at the last cell the mouse reported, (cell AND screen mask) XOR cursor mask, while the driver
// shows it.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "control/program.h"
#include "forwarding_pc.h"
#include "scripted_pc.h"
#include "temp_dir.h"

namespace {

constexpr int columns = 80, rows = 25, cells = columns * rows;

struct step {
    enum kind_t { key, extended_key, mouse } kind;
    int a = 0, b = 0, c = 0;  // key: code; mouse: column, row, buttons
};

using screen = std::vector<std::uint16_t>;

// Forwards every service to the scripted back-end, handing it the next step only when the viewer has
// taken the one before and polls the keyboard again.
class paced_pc final : public testing_pc::forwarding_pc {
public:
    paced_pc(testing_pc::scripted_pc& machine, std::vector<step> steps)
        : forwarding_pc(machine), inner(machine), steps_(std::move(steps)) {}

    testing_pc::scripted_pc& inner;
    std::vector<screen> screens;

    // The screen as the page would show it now.
    screen shown() const {
        const auto& memory = inner.video.screen(platform::host::colour_segment);
        screen s(memory.begin(), memory.end());
        const auto& driver = inner.mouse;
        if (pointer_ && driver.present() && driver.shown() && driver.pointer_type() == 0) {
            std::uint16_t& cell = s[static_cast<std::size_t>(pointer_->b * columns + pointer_->a)];
            cell = static_cast<std::uint16_t>((cell & driver.screen_mask()) ^ driver.cursor_mask());
        }
        return s;
    }

    bool bios_keystroke_waiting() override {
        while (taken() && next_ <= steps_.size()) {
            screens.push_back(shown());
            release();
            // A mouse step nobody reads is over at once: the next one follows at this same poll.
            if (!released_ || released_->kind != step::mouse || mouse_used_) break;
        }
        return inner.bios_keystroke_waiting();
    }
    std::uint8_t dos_char_input() override {
        ++bytes_read_;
        return inner.dos_char_input();
    }
    platform::mouse_reading mouse_read_state() override {
        mouse_read_ = true;
        return inner.mouse_read_state();
    }
    void mouse_show() override {
        mouse_used_ = true;
        inner.mouse_show();
    }

    bool all_released() const { return next_ >= steps_.size() && taken(); }

private:
    // The step last released has been taken by the viewer (the opening counts as one).
    bool taken() const {
        if (!released_) return true;
        if (released_->kind == step::mouse) return mouse_read_ || !mouse_used_;
        return bytes_read_ >= (released_->kind == step::key ? 1 : 2);
    }

    void release() {
        if (next_ >= steps_.size()) {
            released_.reset();
            ++next_;
            return;
        }
        const step s = steps_[next_++];
        released_ = s;
        bytes_read_ = 0;
        mouse_read_ = false;
        switch (s.kind) {
            case step::key: inner.type(std::string(1, static_cast<char>(s.a))); break;
            case step::extended_key: inner.type_extended(static_cast<std::uint8_t>(s.a)); break;
            case step::mouse:
                pointer_ = s;
                // Without the mouse in use nothing reads it: the page's report changes nothing.
                if (mouse_used_) inner.script_mouse_cell(s.a, s.b, static_cast<std::int16_t>(s.c));
                break;
        }
    }

    std::vector<step> steps_;
    std::size_t next_ = 0;
    std::optional<step> released_;
    std::optional<step> pointer_;  // where the mouse last reported
    int bytes_read_ = 0;
    bool mouse_read_ = false;
    bool mouse_used_ = false;
};

std::optional<step> parse_step(const std::string& text) {
    step s{};
    if (text.size() > 2 && (text[0] == 'k' || text[0] == 'x') && text[1] == ':') {
        s.kind = text[0] == 'k' ? step::key : step::extended_key;
        s.a = std::stoi(text.substr(2), nullptr, 16);
        return s;
    }
    if (text.size() > 2 && text[0] == 'm' && text[1] == ':' &&
        std::sscanf(text.c_str() + 2, "%d,%d,%d", &s.a, &s.b, &s.c) == 3 && s.a >= 0 && s.a < columns && s.b >= 0 &&
        s.b < rows) {
        s.kind = step::mouse;
        return s;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::vector<std::uint8_t>> settings;
    std::vector<step> steps;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--settings" && i + 1 < argc) {
            const std::string hex = argv[++i];
            settings.emplace();
            for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
                settings->push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(k, 2), nullptr, 16)));
            continue;
        }
        const std::optional<step> s = parse_step(arg);
        if (!s) {
            std::cerr << "web_screens: not a step: " << arg << "\n";
            return 2;
        }
        steps.push_back(*s);
    }

    // The settings file, if any, in a folder of its own, the current one while the viewer runs.
    const testing_pc::temp_dir folder;
    if (settings)
        folder.write("QL_CONFG.DEF",
                     std::string_view(reinterpret_cast<const char*>(settings->data()), settings->size()));

    const std::size_t wanted = steps.size() + 1;
    testing_pc::scripted_pc machine;
    paced_pc pc(machine, std::move(steps));
    int status = -1;
    try {
        control::run_program(pc);
    } catch (const testing_pc::program_exit& end) {
        // Ended by a step: the last screen is the one it left. Ended because the steps ran out: the
        // screens are all there already, and the run had not ended in the page.
        if (pc.screens.size() < wanted) {
            pc.screens.push_back(pc.shown());
            status = end.status;
        }
    }

    std::ostringstream json;
    json << "{\"exit\":" << status << ",\"screens\":[";
    for (std::size_t i = 0; i < pc.screens.size(); ++i) {
        json << (i ? ",[" : "[");
        for (int k = 0; k < cells; ++k) json << (k ? "," : "") << pc.screens[i][static_cast<std::size_t>(k)];
        json << "]";
    }
    json << "]}\n";
    std::cout << json.str();
    return pc.screens.size() == wanted ? 0 : 1;
}
