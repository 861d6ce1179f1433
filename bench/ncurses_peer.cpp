// The peer for output size: an ncurses program that draws the screens of a dump file one after another,
// the first at start and the next on each Down key; q ends it. What curses writes to get there is the
// figure the viewer's output is compared with.
//
// The dump holds, for each picture, 25 x 80 cells of "glyph fg bg flags" (decimal; colour -1 is the
// terminal's default; flags: 1 bold, 2 underline, 4 reverse, 8 blink).
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int rows = 25;
constexpr int columns = 80;

struct cell {
    long glyph = ' ';
    int fg = -1;
    int bg = -1;
    int flags = 0;
};
using picture = std::array<cell, rows * columns>;

std::vector<picture> read_screens(const char* path) {
    std::vector<picture> screens;
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return screens;
    for (;;) {
        picture s;
        for (cell& c : s)
            if (std::fscanf(file, "%ld %d %d %d", &c.glyph, &c.fg, &c.bg, &c.flags) != 4) {
                std::fclose(file);
                return screens;
            }
        screens.push_back(s);
    }
}

class painter {
public:
    void draw(const picture& s) {
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                put(row, column, s[static_cast<std::size_t>(row * columns + column)]);
        refresh();
    }

private:
    short pair_for(int fg, int bg) {
        if (fg < 0 && bg < 0) return 0;
        const auto [found, added] = pairs_.try_emplace({fg, bg}, static_cast<short>(pairs_.size() + 1));
        if (added) init_pair(found->second, static_cast<short>(fg), static_cast<short>(bg));
        return found->second;
    }

    void put(int row, int column, const cell& c) {
        attr_t attributes = A_NORMAL;
        if (c.flags & 1) attributes |= A_BOLD;
        if (c.flags & 2) attributes |= A_UNDERLINE;
        if (c.flags & 4) attributes |= A_REVERSE;
        if (c.flags & 8) attributes |= A_BLINK;
        const wchar_t text[2] = {static_cast<wchar_t>(c.glyph), L'\0'};
        cchar_t shown;
        setcchar(&shown, text, attributes, pair_for(c.fg, c.bg), nullptr);
        // The bottom-right cell cannot be written without scrolling; curses reports that as an error but
        // keeps the cell.
        mvadd_wch(row, column, &shown);
    }

    std::map<std::pair<int, int>, short> pairs_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::vector<picture> screens = read_screens(argv[1]);
    if (screens.empty()) return 2;
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    curs_set(0);
    start_color();
    use_default_colors();
    painter paint;
    std::size_t shown = 0;
    paint.draw(screens[shown]);
    for (;;) {
        const int key = getch();
        if (key == 'q' || key == ERR) break;
        if (key == KEY_DOWN && shown + 1 < screens.size()) paint.draw(screens[++shown]);
    }
    endwin();
    return 0;
}
