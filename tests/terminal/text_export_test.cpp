// Which topic a name on the command line picks.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "platform/terminal/text_export.h"

namespace {

using platform::terminal::choose_topic;
using platform::terminal::topic_choice;
using outcome = topic_choice::outcome;

// Topics are numbered from 1, so topic 1 sits in bit 0 and topic 18 in bit 17. A topic of 0 would
// make the shift negative, so the rows write a plain 0 when there are no candidates.
constexpr std::uint32_t bit(int topic) { return 1u << (topic - 1); }

TEST(TopicChoice, AmongTheEighteen) {
    // A row that leaves out candidates requires an empty mask, so a found topic must not report
    // itself as a candidate too. Rows that find nothing also pin topic to 0.
    struct example {
        std::string_view name;
        outcome result;
        int topic;
        std::uint32_t candidates = 0;
    };
    const example examples[] = {
        {"Program Author", outcome::found, 13},
        {"program author", outcome::found, 13},
        {"PROGRAM AUTHOR", outcome::found, 13},
        {"  Colors ", outcome::found, 14},  // blanks around are not part of it
        {"col", outcome::found, 14},        // a unique beginning
        {"m", outcome::ambiguous, 0, bit(3) | bit(15) | bit(18)},
        {"mouse", outcome::found, 18},
        {"file", outcome::ambiguous, 0, bit(12) | bit(16)},
        {"file_", outcome::found, 16},
        {"File_ID.DIZ", outcome::found, 16},
        {"add", outcome::ambiguous, 0, bit(1) | bit(5) | bit(9)},
        {"add/mod", outcome::ambiguous, 0, bit(5) | bit(9)},
        {"Add/Mod ", outcome::ambiguous, 0, bit(5) | bit(9)},  // the blank after it is dropped
        {"add/mod e", outcome::found, 9},
        {"Add Product", outcome::found, 1},
        {"Add Products", outcome::unknown, 0},  // longer than the name
        {"Author", outcome::unknown, 0},        // inside a name, not its beginning
        {"Program  Author", outcome::unknown, 0},
        {"", outcome::unknown, 0},
        {"   ", outcome::unknown, 0},
        {"\xc3\xa9", outcome::unknown, 0},
    };
    // The trace adds the typed name to a failure, since the compared values alone would not tell
    // which row broke.
    for (const example& e : examples) {
        SCOPED_TRACE(std::string(e.name));
        const topic_choice choice = choose_topic(e.name);
        EXPECT_EQ(choice.result, e.result);
        EXPECT_EQ(choice.topic, e.topic);
        EXPECT_EQ(choice.candidates, e.candidates);
    }
}

// This list takes the place of the built-in names, and topics are positions in it counted from 1.
// "fin" begins all three names, giving 1 + 2 + 4 = 7. "find" also begins all three but equals the
// second, so the whole match has to be looked for before ambiguity is declared.
TEST(TopicChoice, AnExactNameWinsOverALongerNameItBegins) {
    constexpr std::array<std::string_view, 3> names = {"Find User", "Find", "Finder"};
    EXPECT_EQ(choose_topic("find", names).topic, 2);
    EXPECT_EQ(choose_topic("FIND", names).result, outcome::found);
    EXPECT_EQ(choose_topic("fin", names).result, outcome::ambiguous);
    EXPECT_EQ(choose_topic("fin", names).candidates, 7u);
    EXPECT_EQ(choose_topic("finde", names).topic, 3);
}

}  // namespace
