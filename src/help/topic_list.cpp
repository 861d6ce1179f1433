#include "help/topic_list.h"

#include "help/page_drawing.h"

namespace help {

void topic_list::build_tables() {
    topic_count_ = topic_count;
    for (int n = 1; n <= topic_count; ++n) {
        const auto at = static_cast<std::size_t>(n);
        topic_table_[at] = topic_names.substr((at - 1) * topic_name_width, topic_name_width);
        topic_rows_[at] = static_cast<std::uint8_t>(n + 3);
        topic_columns_[at] = 2;
    }
}

std::size_t topic_list::index(int topic) const {
    if (topic < 1 || topic > topic_count) rt_.raise(platform::failure::range_error);
    return static_cast<std::size_t>(topic);
}

void topic_list::draw_topic_list(int selected) {
    for (int n = 1; n <= topic_count_; ++n) screen_.write_text(entry(n), column(n), row(n));
    screen_.write_text_highlight(entry(selected), column(selected), row(selected));
}

void topic_list::mark_topic(bool highlighted, int topic) {
    if (highlighted) screen_.write_text_highlight(entry(topic), column(topic), row(topic));
    else screen_.write_text(entry(topic), column(topic), row(topic));
}

void topic_list::show_topic(int topic) {
    screen_.clear_working_area();
    if (topic >= 1 && topic <= topic_count) draw_page(screen_, rt_, topic);
}

}  // namespace help
