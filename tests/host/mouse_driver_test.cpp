// The mouse driver's state on its own: reset, the show/hide counter, the reports with their
// coalescing and bound, and the pointer it asks to be shown.
#include <gtest/gtest.h>

#include "platform/host/mouse_driver.h"

using platform::host::mouse_driver;

namespace {

struct reading {
    int buttons, x, y;
    friend bool operator==(const reading&, const reading&) = default;
};
std::ostream& operator<<(std::ostream& out, const reading& r) {
    return out << "{buttons " << r.buttons << ", " << r.x << ", " << r.y << "}";
}

reading read(mouse_driver& driver) {
    const platform::mouse_reading r = driver.read().reading;
    return {r.buttons, r.x, r.y};
}

}  // namespace

TEST(MouseDriver, ResetGivesTheDriversDefaultsButKeepsWhereTheMouseIs) {
    mouse_driver driver;
    driver.reset(true);
    driver.report({10, 5}, 1);
    driver.set_text_pointer(1, 0x7F00, 0x0002);
    driver.set_ratio(3, 4);
    driver.show();
    driver.reset(true);
    EXPECT_TRUE(driver.present());
    EXPECT_EQ(driver.show_counter(), -1) << "hidden after a reset";
    EXPECT_EQ(driver.pointer_type(), 0);
    EXPECT_EQ(driver.screen_mask(), 0x77FF);
    EXPECT_EQ(driver.cursor_mask(), 0x7700);
    EXPECT_EQ(driver.horizontal_ratio(), 8);
    EXPECT_EQ(driver.vertical_ratio(), 16);
    EXPECT_EQ(driver.pending(), 0u) << "reports before the reset are not given";
    ASSERT_TRUE(driver.newest_cell().has_value());
    EXPECT_EQ(driver.newest_cell()->column, 10);
    driver.reset(false);
    EXPECT_FALSE(driver.present());
}

TEST(MouseDriver, ShowNeverPassesVisibleAndHidesNest) {
    mouse_driver driver;
    driver.reset(true);
    driver.show();
    driver.show();  // a second show while visible changes nothing
    EXPECT_EQ(driver.show_counter(), 0);
    driver.hide();
    driver.hide();
    driver.show();
    EXPECT_FALSE(driver.shown()) << "two hides need two shows";
    driver.show();
    EXPECT_TRUE(driver.shown());
    for (int i = 0; i < 70000; ++i) driver.hide();
    EXPECT_EQ(driver.show_counter(), INT16_MIN) << "the 16-bit counter saturates instead of wrapping to visible";
}

TEST(MouseDriver, ReadsGiveReportsInPixelsOldestFirst) {
    mouse_driver driver;
    driver.reset(true);
    EXPECT_EQ(read(driver), (reading{0, 0, 0}));
    EXPECT_FALSE(driver.read().changed);
    EXPECT_TRUE(driver.report({3, 2}, 0));
    EXPECT_FALSE(driver.report({3, 2}, 0)) << "the same report again is nothing new";
    const mouse_driver::read_result first = driver.read();
    EXPECT_TRUE(first.changed);
    EXPECT_EQ(first.reading.x, 24);
    EXPECT_EQ(first.reading.y, 16);
    EXPECT_FALSE(driver.read().changed) << "with nothing pending, a read gives the last state again";
    EXPECT_EQ(read(driver), (reading{0, 24, 16}));
}

TEST(MouseDriver, MotionsMergeButEveryPressAndReleaseIsSeen) {
    mouse_driver driver;
    driver.reset(true);
    // A drag with the button held, then a click whose halves both come before the next read.
    driver.report({1, 1}, 0);
    driver.report({2, 1}, 0);
    driver.report({3, 1}, 0);
    driver.report({3, 1}, 1);
    driver.report({4, 1}, 1);
    driver.report({5, 1}, 1);
    driver.report({5, 1}, 0);
    driver.report({6, 2}, 1);
    driver.report({6, 2}, 0);
    const std::vector<reading> expected = {{0, 24, 8}, {1, 24, 8}, {1, 40, 8}, {0, 40, 8}, {1, 48, 16}, {0, 48, 16}};
    std::vector<reading> got;
    while (driver.pending() > 0) got.push_back(read(driver));
    EXPECT_EQ(got, expected);
}

TEST(MouseDriver, AViewerThatDoesNotReadCostsABoundedQueueOfTheNewestChanges) {
    mouse_driver driver;
    driver.reset(true);
    for (int i = 0; i < 1000; ++i) driver.report({i % 80, 0}, static_cast<std::uint16_t>(i % 2));
    EXPECT_EQ(driver.pending(), mouse_driver::max_pending);
    reading last{};
    while (driver.pending() > 0) last = read(driver);
    EXPECT_EQ(last, (reading{1, (999 % 80) * 8, 0})) << "the newest report is kept";
}

TEST(MouseDriver, PointerShowsOnlyWhenVisibleSoftwareAndPlaced) {
    struct row {
        const char* name;
        bool present;
        bool shown;
        std::uint16_t type;
        bool placed;
        bool visible;
    };
    const row rows[] = {
        {"all set", true, true, 0, true, true},         {"no driver", false, true, 0, true, false},
        {"hidden", true, false, 0, true, false},        {"hardware cursor", true, true, 1, true, false},
        {"no report yet", true, true, 0, false, false},
    };
    for (const row& r : rows) {
        mouse_driver driver;
        if (r.placed) driver.report({7, 9}, 0);
        driver.reset(r.present);
        driver.set_text_pointer(r.type, 0x7F00, 0x0002);
        if (r.shown) driver.show();
        const platform::host::text_pointer look = driver.pointer();
        EXPECT_EQ(look.visible, r.visible) << r.name;
        EXPECT_EQ(look.screen_mask, 0x7F00) << r.name;
        EXPECT_EQ(look.cursor_mask, 0x0002) << r.name;
        if (r.visible) {
            EXPECT_EQ(look.column, 7);
            EXPECT_EQ(look.row, 9);
        }
    }
}
