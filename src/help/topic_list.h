// The index of help topics down the left of the screen: its tables, its highlight, and the dispatch
// that clears the working area and draws a topic's page.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen.h"
#include "platform/runtime.h"

namespace help {

inline constexpr int topic_count = 18;
inline constexpr int topic_name_width = 15;

// The eighteen names of fifteen characters, one after the other in list order.
inline constexpr std::string_view topic_names =
    "Add Product    "
    "Delete Product "
    "Modify Product "
    "Select Product "
    "Add/Modify User"
    "Delete User    "
    "Find User      "
    "List Users     "
    "Add/Mod Expense"
    "Delete Expense "
    "Find Expense   "
    "Files/BBSes    "
    "Program Author "
    "Colors         "
    "Main Display   "
    "File_ID.DIZ    "
    "Program Setup  "
    "Mouse Help     ";
static_assert(topic_names.size() == topic_count * topic_name_width);

class topic_list {
public:
    topic_list(platform::runtime& rt, console::screen& screen) : rt_(rt), screen_(screen) {}

    // Cuts the names into the table and places the entries on rows 4..21 at column 2.
    void build_tables();

    void draw_topic_list(int selected);
    void mark_topic(bool highlighted, int topic);
    void show_topic(int topic);

    int count() const { return topic_count_; }
    std::string_view entry(int topic) const { return topic_table_[index(topic)]; }
    int row(int topic) const { return topic_rows_[index(topic)]; }
    int column(int topic) const { return topic_columns_[index(topic)]; }

private:
    // A topic outside the tables is the caller's fault: a range failure.
    std::size_t index(int topic) const;

    platform::runtime& rt_;
    console::screen& screen_;
    int topic_count_ = 0;
    std::array<std::string_view, topic_count + 1> topic_table_{};  // indexed by topic number, 0 unused
    std::array<std::uint8_t, topic_count + 1> topic_rows_{};
    std::array<std::uint8_t, topic_count + 1> topic_columns_{};
};

}  // namespace help
