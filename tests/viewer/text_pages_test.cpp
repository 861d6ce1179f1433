// Layout check of the sixteen text pages: the layout rules over every page, and what is fixed
// for each page (its blocks and rows, its highlighted words and their columns, its quoted lines),
// written out below by hand, not derived from the page data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "help/page_data.h"
#include "screen_dump.h"
#include "scripted_pc.h"
#include "viewer_screens.h"

namespace {

using help::ink;

constexpr int field_left = 20;
constexpr int field_right = 77;
constexpr int field_top = 5;
constexpr int field_bottom = 21;
constexpr int line_width = 58;

// ---------------------------------------------------------------------------------------------
// What each page must hold.

enum class kind { paragraph, list, example, contact };

// A block and its rows. A paragraph that opens with an option name gives the name and the column
// at which the rest of its first row begins; gap is the number of unwritten cells after the name.
struct expected_block {
    kind what;
    int first, last;
    std::string_view option = {};
    int rest = 0;
    int gap = 1;
};

// A highlighted run. An empty text stands for a run of the contact block: `length` characters that
// begin and end with a blank, whatever they say.
struct expected_highlight {
    int row, column;
    std::string_view text;
    int length = 0;
};

// A row that is one run at column 20 in the normal colour with exactly this text.
struct expected_line {
    int row;
    std::string_view text;
};

// A run given by its first and last column; an empty text means any text.
struct expected_run {
    int column, last;
    ink colour;
    std::string_view text = {};
};

// A row that consists of exactly these runs, in this order.
struct expected_row {
    int row;
    std::vector<expected_run> runs;
};

// The first run of a row begins with this text.
struct expected_opening {
    int row;
    std::string_view prefix;
};

// The prose of rows first..last, read as one text, contains this text.
struct expected_phrase {
    int first, last;
    std::string_view text;
};

struct expected_page {
    int topic;
    int first_row, last_row;  // the first and last row the page writes
    std::vector<expected_block> blocks;
    std::vector<expected_highlight> highlights;
    std::vector<expected_line> quoted = {};
    std::vector<expected_row> rows = {};
    std::vector<expected_opening> prefixes = {};
    std::vector<expected_phrase> contains = {};
};

constexpr ink normal = ink::normal;
constexpr ink highlight = ink::highlight;

std::vector<expected_line> lines_from(int row, std::initializer_list<std::string_view> texts) {
    std::vector<expected_line> lines;
    for (std::string_view text : texts) lines.push_back({row++, text});
    return lines;
}

std::vector<expected_line> operator+(std::vector<expected_line> a, const std::vector<expected_line>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::initializer_list<std::string_view> product_fields = {
    "Program:  Name Of The Program",  "Version:  Version Of The Program",
    "Date:     Date Of The Program",  "Filename: Name The Program Has Been Archived Under",
    "Price:    Price Of The Program", "Type:     Program Type",
};

const std::initializer_list<std::string_view> expense_items = {
    "Expense:   The Expense",
    "Type:      Expense Type (i.e. Phone, Postage, etc.)",
    "Date:      Date Of The Expense",
    "Amount:    Amount Of the Expense",
};

const std::initializer_list<std::string_view> record_locator = {
    "Locate:    - To Locate A Specific Record Number",
};

const std::vector<expected_page>& expected_pages() {
    static const std::vector<expected_page> pages = {
        {1,
         5,
         15,
         {{kind::paragraph, 5, 8, "Add Product", 39}, {kind::list, 10, 15}},
         {{5, 27, "Add Product"}},
         lines_from(10, product_fields)},
        {2, 5, 10, {{kind::paragraph, 5, 10, "Delete Product", 42}}, {{5, 27, "Delete Product"}}},
        {3,
         5,
         15,
         {{kind::paragraph, 5, 8, "Modify Product", 42}, {kind::list, 10, 15}},
         {{5, 27, "Modify Product"}, {7, 52, "F3"}},
         lines_from(10, product_fields),
         {{7, {{20, 50, normal}, {52, 53, highlight, "F3"}, {55, 77, normal}}}}},
        {4,
         5,
         19,
         {{kind::paragraph, 5, 11, "Select Product", 42}, {kind::list, 13, 19}},
         {{5, 27, "Select Product"}, {9, 37, "F4"}},
         lines_from(13, {"F1 - Add User", "F2 - Delete User", "F3 - Modify User", "F4 - List Users",
                         "F5 - View Users - Total Revenue Received", "F6 - Expenses   - Expenses For The Product",
                         "F6 - Code       - Information About Source Code"}),
         {{9, {{20, 35, normal}, {37, 38, highlight, "F4"}, {40, 77, normal}}}}},
        {5,
         5,
         21,
         {{kind::paragraph, 5, 8, "Add User", 36}, {kind::list, 10, 18}, {kind::paragraph, 20, 21, "Modify User", 39}},
         {{5, 27, "Add User"}, {20, 27, "Modify User"}},
         lines_from(
             10,
             {"Name:      - Registered User's Name", "Address:   - Registered User's Address",
              "Phone:     - Registered User's Phone Number", "Country:   - Country Of Registered User",
              "Owner      - Registered User's Number (If There Is One)",
              "Copies     - Number Of Copies Purchased (If It Applies)", "Date:      - Date Producted Was Registered",
              "Disk:      - Type Of Disk Registered User Requires", "Paid:      - (Yes/No) Did User Pay For Program"})},
        {6,
         5,
         10,
         {{kind::paragraph, 5, 10, "Delete User", 39}},
         {{5, 27, "Delete User"}, {10, 33, "ESC"}},
         {},
         {{10, {{20, 31, normal}, {33, 35, highlight, "ESC"}, {37, 66, normal}}}}},
        {7,
         5,
         20,
         {{kind::paragraph, 5, 7}, {kind::list, 9, 9}, {kind::list, 11, 20}},
         {},
         lines_from(9, record_locator) + lines_from(11, {"Name:", "Address:", "City:", "State:", "Zip:", "Country:",
                                                         "Phone:", "Owner:", "Date:", "Paid:"}),
         {},
         {{5, "   The Find User option"}}},
        {8,
         5,
         17,
         {{kind::paragraph, 5, 11, "List Users", 38}, {kind::example, 14, 17}},
         {{5, 27, "List Users"}},
         lines_from(14, {"      0001 John A Doe              555-555-5555     1",
                         "           123 Main Street         12/25/92", "           AnyTown, MD             0000001",
                         "           U.S.A.                  5.25"})},
        {9,
         5,
         17,
         {{kind::paragraph, 5, 8, "Add Expense", 39},
          {kind::list, 10, 13},
          {kind::paragraph, 15, 17, "Modify Expense", 42}},
         {{5, 27, "Add Expense"}, {15, 27, "Modify Expense"}},
         lines_from(10, expense_items)},
        {10, 5, 6, {{kind::paragraph, 5, 6, "Delete Expense", 43, 2}}, {{5, 27, "Delete Expense"}}},
        {11,
         5,
         14,
         {{kind::paragraph, 5, 7, "Find Expense", 40}, {kind::list, 9, 9}, {kind::list, 11, 14}},
         {{5, 27, "Find Expense"}},
         lines_from(9, record_locator) + lines_from(11, expense_items)},
        {12,
         5,
         10,
         {{kind::paragraph, 5, 6, "Files Option", 40}, {kind::paragraph, 8, 10, "BBS Option", 38}},
         {{5, 27, "Files Option"}, {8, 27, "BBS Option"}}},
        // The contact block is all there is on rows 5..7: a solid highlighted block of 20 by 3.
        {13,
         5,
         15,
         {{kind::contact, 5, 7}, {kind::paragraph, 9, 11}, {kind::paragraph, 13, 15}},
         {{5, 38, {}, 20}, {6, 38, {}, 20}, {7, 38, {}, 20}},
         {},
         {{5, {{38, 57, highlight}}}, {6, {{38, 57, highlight}}}, {7, {{38, 57, highlight}}}}},
        {14,
         5,
         20,
         {{kind::paragraph, 5, 10}, {kind::list, 12, 16}, {kind::paragraph, 18, 20}},
         {{7, 24, "F7"}},
         lines_from(12, {"F1 - Change Foreground Color", "F2 - Change Background Color", "F3 - Change Border Color",
                         "F4 - Reset Default Colors", "F5 - Update & Log Color Settings"}),
         {{7, {{20, 22, normal, "the"}, {24, 25, highlight, "F7"}, {27, 77, normal}}}},
         {{5, "   The color"}},
         {{18, 20, "'No Colors On Monochrome Display'"}}},
        {16,
         5,
         17,
         {{kind::paragraph, 5, 17}},
         {{14, 24, "F10"}, {14, 53, "'file_id.diz'"}},
         {},
         {{14,
           {{20, 22, normal, "the"},
            {24, 26, highlight, "F10"},
            {28, 51, normal},
            {53, 65, highlight, "'file_id.diz'"},
            {67, 77, normal}}}}},
        {17,
         5,
         9,
         {{kind::paragraph, 5, 9}},
         {{8, 33, "F3"}},
         {},
         {{8, {{20, 31, normal, "Pressing the"}, {33, 34, highlight, "F3"}, {36, 77, normal}}}}},
    };
    return pages;
}

// ---------------------------------------------------------------------------------------------
// The page as drawn.

struct placed {
    int row, column;
    std::string_view text;
    ink colour;
    int last() const { return column + static_cast<int>(text.size()) - 1; }
};

// Every run of a page with its screen row, in drawing order.
std::vector<placed> runs_of(int topic) {
    std::vector<placed> runs;
    for (const help::text_block& block : help::text_page_of(topic))
        for (const help::text_run& run : block.runs)
            runs.push_back({block.first_row + run.line, run.column, run.text, run.colour});
    return runs;
}

std::map<int, std::vector<placed>> rows_of(int topic) {
    std::map<int, std::vector<placed>> rows;
    for (const placed& run : runs_of(topic)) rows[run.row].push_back(run);
    return rows;
}

std::string describe(const placed& run) {
    return "row " + std::to_string(run.row) + ", column " + std::to_string(run.column) + ": \"" +
           std::string(run.text) + "\"";
}

const char* name_of(ink colour) { return colour == ink::highlight ? "highlight" : "normal"; }

class page_layout : public testing::TestWithParam<expected_page> {};

std::string topic_name(const testing::TestParamInfo<expected_page>& info) {
    std::string name(1, 't');  // appended: GCC 12 at -O3 warns of an overlap in "t" + std::string
    return name += std::to_string(info.param.topic);
}

INSTANTIATE_TEST_SUITE_P(pages, page_layout, testing::ValuesIn(expected_pages()), topic_name);

// ---------------------------------------------------------------------------------------------
// The layout rules, on every text page.

// The author page alone opens with its contact block, at column 38.
TEST_P(page_layout, first_run_is_at_column_20_of_row_5) {
    const auto runs = runs_of(GetParam().topic);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().row, field_top);
    EXPECT_EQ(runs.front().column, GetParam().topic == 13 ? 38 : field_left);
}

TEST_P(page_layout, runs_stay_inside_the_text_field) {
    for (const placed& run : runs_of(GetParam().topic)) {
        SCOPED_TRACE(describe(run));
        EXPECT_GE(run.text.size(), 1u);
        EXPECT_LE(run.text.size(), static_cast<std::size_t>(line_width));
        EXPECT_GE(run.column, field_left);
        EXPECT_LE(run.last(), field_right);
        EXPECT_GE(run.row, field_top);
        EXPECT_LE(run.row, field_bottom);
    }
}

TEST_P(page_layout, every_line_is_at_most_58_characters) {
    for (const auto& [row, runs] : rows_of(GetParam().topic)) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_LE(runs.back().last() - field_left + 1, line_width);
    }
}

TEST_P(page_layout, runs_go_top_row_first_left_to_right) {
    const auto runs = runs_of(GetParam().topic);
    for (std::size_t i = 1; i < runs.size(); ++i) {
        SCOPED_TRACE(describe(runs[i]));
        EXPECT_LT(std::tie(runs[i - 1].row, runs[i - 1].column), std::tie(runs[i].row, runs[i].column));
    }
}

TEST_P(page_layout, no_two_runs_overlap) {
    std::set<std::pair<int, int>> cells;
    for (const placed& run : runs_of(GetParam().topic))
        for (int column = run.column; column <= run.last(); ++column)
            EXPECT_TRUE(cells.insert({run.row, column}).second) << describe(run) << " overlaps at column " << column;
}

// Runs of one row are separated by exactly one unwritten cell; the one place with two is after the
// option name of topic 10.
TEST_P(page_layout, runs_of_a_row_are_one_cell_apart) {
    const expected_page& page = GetParam();
    for (const auto& [row, runs] : rows_of(page.topic)) {
        for (std::size_t i = 1; i < runs.size(); ++i) {
            int unwritten = 1;
            for (const expected_block& block : page.blocks)
                if (block.first == row && !block.option.empty() && runs[i - 1].text == block.option)
                    unwritten = block.gap;
            EXPECT_EQ(runs[i].column - runs[i - 1].last() - 1, unwritten) << describe(runs[i]);
        }
    }
}

TEST_P(page_layout, page_uses_exactly_its_rows) {
    const expected_page& page = GetParam();
    const auto rows = rows_of(page.topic);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.begin()->first, page.first_row);
    EXPECT_EQ(rows.rbegin()->first, page.last_row);

    // A row carries text exactly when it belongs to one of the page's blocks.
    std::set<int> expected;
    for (const expected_block& block : page.blocks)
        for (int row = block.first; row <= block.last; ++row) expected.insert(row);
    std::set<int> used;
    for (const auto& entry : rows) used.insert(entry.first);
    EXPECT_EQ(used, expected);
}

// The expected table itself, once, so that a slip in writing it out cannot pass for a rule: one empty
// row between blocks, two before the example of topic 8, the first and last block on the page's first
// and last row; an option name's rest of line one column after it (two on topic 10).
TEST(text_pages, the_expected_table_is_consistent) {
    for (const expected_page& page : expected_pages()) {
        SCOPED_TRACE("topic " + std::to_string(page.topic));
        ASSERT_FALSE(page.blocks.empty());
        EXPECT_EQ(page.blocks.front().first, page.first_row);
        EXPECT_EQ(page.blocks.back().last, page.last_row);
        for (std::size_t i = 1; i < page.blocks.size(); ++i) {
            const int empty_rows = page.blocks[i].what == kind::example ? 2 : 1;
            EXPECT_EQ(page.blocks[i].first - page.blocks[i - 1].last - 1, empty_rows) << "block " << i;
        }
        for (const expected_block& block : page.blocks) {
            if (block.option.empty()) continue;
            EXPECT_EQ(block.rest, 27 + static_cast<int>(block.option.size()) + block.gap) << block.option;
            EXPECT_EQ(block.gap, page.topic == 10 ? 2 : 1) << block.option;
        }
    }
}

TEST_P(page_layout, paragraphs_are_indented_and_justified) {
    const expected_page& page = GetParam();
    auto rows = rows_of(page.topic);
    for (const expected_block& block : page.blocks) {
        if (block.what != kind::paragraph) continue;
        for (int row = block.first; row <= block.last; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            const auto& runs = rows[row];
            ASSERT_FALSE(runs.empty());
            EXPECT_EQ(runs.front().column, field_left);
            for (std::size_t i = 0; i < runs.size(); ++i) {
                std::string_view text = runs[i].text;
                SCOPED_TRACE(describe(runs[i]));
                if (row == block.first && i == 0) {
                    // Three blanks of indent, part of the first run.
                    ASSERT_GT(text.size(), 3u);
                    EXPECT_EQ(text.substr(0, 3), "   ");
                    text.remove_prefix(3);
                }
                ASSERT_FALSE(text.empty());
                EXPECT_NE(text.front(), ' ') << "a blank before the text";
                EXPECT_NE(text.back(), ' ') << "a trailing blank";
                EXPECT_EQ(text.find("   "), std::string_view::npos) << "more than two blanks between words";
            }
            // Every line but the last ends in column 77, so it is exactly 58 long.
            if (row < block.last) {
                EXPECT_EQ(runs.back().last(), field_right) << "line not justified";
            } else {
                EXPECT_LE(runs.back().last(), field_right);
            }
        }
    }
}

TEST_P(page_layout, option_names_open_paragraphs_at_27) {
    const expected_page& page = GetParam();
    auto rows = rows_of(page.topic);
    for (const expected_block& block : page.blocks) {
        if (block.option.empty()) continue;
        SCOPED_TRACE(std::string(block.option));
        const auto& runs = rows[block.first];
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs[0].column, 20);
        EXPECT_EQ(runs[0].text, "   The");
        EXPECT_EQ(runs[0].colour, normal);
        EXPECT_EQ(runs[1].column, 27);
        EXPECT_EQ(runs[1].text, block.option);
        EXPECT_EQ(runs[1].colour, highlight);
        EXPECT_EQ(runs[2].column, block.rest);
        EXPECT_EQ(runs[2].last(), field_right);
        EXPECT_EQ(runs[2].colour, normal);
    }
}

TEST_P(page_layout, lists_are_one_run_a_row_from_20) {
    const expected_page& page = GetParam();
    auto rows = rows_of(page.topic);
    for (const expected_block& block : page.blocks) {
        if (block.what != kind::list && block.what != kind::example) continue;
        for (int row = block.first; row <= block.last; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            ASSERT_EQ(rows[row].size(), 1u);
            EXPECT_EQ(rows[row][0].column, field_left);
            EXPECT_EQ(rows[row][0].colour, normal);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// What is fixed for each page.

TEST_P(page_layout, highlights_are_where_they_belong) {
    const expected_page& page = GetParam();
    std::vector<placed> found;
    for (const placed& run : runs_of(page.topic))
        if (run.colour == highlight) found.push_back(run);
    ASSERT_EQ(found.size(), page.highlights.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const expected_highlight& want = page.highlights[i];
        SCOPED_TRACE(describe(found[i]));
        EXPECT_EQ(found[i].row, want.row);
        EXPECT_EQ(found[i].column, want.column);
        if (!want.text.empty()) {
            EXPECT_EQ(found[i].text, want.text);
        } else {
            ASSERT_EQ(found[i].text.size(), static_cast<std::size_t>(want.length));
            EXPECT_EQ(found[i].text.front(), ' ');
            EXPECT_EQ(found[i].text.back(), ' ');
        }
    }
}

TEST_P(page_layout, quoted_lines_stand_as_quoted) {
    const expected_page& page = GetParam();
    auto rows = rows_of(page.topic);
    for (const expected_line& line : page.quoted) {
        SCOPED_TRACE("row " + std::to_string(line.row));
        ASSERT_EQ(rows[line.row].size(), 1u);
        EXPECT_EQ(rows[line.row][0].column, field_left);
        EXPECT_EQ(rows[line.row][0].colour, normal);
        EXPECT_EQ(rows[line.row][0].text, line.text);
    }
}

TEST_P(page_layout, rows_split_by_highlights_as_expected) {
    const expected_page& page = GetParam();
    auto rows = rows_of(page.topic);
    for (const expected_row& want : page.rows) {
        SCOPED_TRACE("row " + std::to_string(want.row));
        const auto& runs = rows[want.row];
        ASSERT_EQ(runs.size(), want.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(describe(runs[i]));
            EXPECT_EQ(runs[i].column, want.runs[i].column);
            EXPECT_EQ(runs[i].last(), want.runs[i].last);
            EXPECT_EQ(runs[i].colour, want.runs[i].colour) << "expected " << name_of(want.runs[i].colour);
            if (!want.runs[i].text.empty()) {
                EXPECT_EQ(runs[i].text, want.runs[i].text);
            }
        }
    }
}

TEST_P(page_layout, quoted_openings_stand_as_quoted) {
    const expected_page& page = GetParam();
    auto rows = rows_of(page.topic);
    for (const expected_opening& want : page.prefixes) {
        SCOPED_TRACE("row " + std::to_string(want.row));
        ASSERT_FALSE(rows[want.row].empty());
        EXPECT_EQ(rows[want.row][0].column, field_left);
        EXPECT_EQ(rows[want.row][0].colour, normal);
        EXPECT_EQ(rows[want.row][0].text.substr(0, want.prefix.size()), want.prefix);
    }
}

TEST_P(page_layout, quoted_messages_stand_in_their_paragraphs) {
    const expected_page& page = GetParam();
    auto rows = rows_of(page.topic);
    for (const expected_phrase& want : page.contains) {
        // The prose read as one text: runs and lines joined by one blank, justification undone.
        std::string prose;
        for (int row = want.first; row <= want.last; ++row)
            for (const placed& run : rows[row]) prose += std::string(run.text) + ' ';
        std::string single;
        for (char c : prose)
            if (c != ' ' || single.empty() || single.back() != ' ') single += c;
        EXPECT_NE(single.find(want.text), std::string::npos) << single;
    }
}

// ---------------------------------------------------------------------------------------------
// The page table as a whole.

TEST(text_pages, every_text_topic_is_in_the_table_above) {
    std::set<int> topics;
    for (const expected_page& page : expected_pages()) topics.insert(page.topic);
    EXPECT_EQ(topics, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17}));
    for (int topic : topics) EXPECT_FALSE(help::text_page_of(topic).empty()) << "topic " << topic;
}

TEST(text_pages, picture_topics_and_other_numbers_have_no_text_page) {
    for (int topic : {15, 18, 0, -1, 19, 100, -100}) EXPECT_TRUE(help::text_page_of(topic).empty()) << topic;
}

// The lists shared by several pages read the same, text and colours, wherever a page draws them.
TEST(text_pages, shared_lists_read_the_same_on_every_page) {
    // The field's rows `first`..`first + rows - 1` of a topic's page drawn alone on a fresh machine.
    const auto drawn = [](int topic, int first, int rows) {
        testing_pc::scripted_pc pc;
        testing_pc::draw_page_alone(pc, topic);
        const int last = first + rows - 1;
        return testing_pc::text_dump(pc.video, 0xB800, first, last, field_left, field_right) +
               testing_pc::attribute_dump(pc.video, 0xB800, first, last, field_left, field_right);
    };
    struct shared {
        const char* name;
        int topic, row, other_topic, other_row, rows;
    };
    for (const shared& list : {shared{"product fields", 1, 10, 3, 10, 6}, shared{"expense items", 9, 10, 11, 11, 4},
                               shared{"record locator", 7, 9, 11, 9, 1}}) {
        const std::string here = drawn(list.topic, list.row, list.rows);
        EXPECT_EQ(here, drawn(list.other_topic, list.other_row, list.rows)) << list.name;
        const std::string blank_row = std::string(field_right - field_left + 1, ' ') + "\n";
        for (int r = 0; r < list.rows; ++r)
            EXPECT_NE(here.substr(static_cast<std::size_t>(r) * blank_row.size(), blank_row.size()), blank_row)
                << list.name << ": row " << list.row + r << " is empty";
    }
}

// Drawing is by run, so the blank cells around a highlighted word are in the normal colour: no
// highlighted run begins or ends with a blank, except the runs of the contact block on topic 13.
TEST(text_pages, highlighted_words_carry_no_blanks_of_their_own) {
    for (const expected_page& page : expected_pages()) {
        if (page.topic == 13) continue;
        for (const placed& run : runs_of(page.topic)) {
            if (run.colour != highlight) continue;
            EXPECT_NE(run.text.front(), ' ') << "topic " << page.topic << ", " << describe(run);
            EXPECT_NE(run.text.back(), ' ') << "topic " << page.topic << ", " << describe(run);
        }
    }
}

}  // namespace
