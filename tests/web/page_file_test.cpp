// The page's one settings file behind the DOS handle services.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/web/page_file.h"

using platform::web::page_file;

namespace {

// Each byte's value is its offset, so what a read returns also shows where in the file it began.
const std::string settings = "0123456789";

// Called anew for each row or mode, so handles opened in one case can't use up those of the next.
page_file with_settings() { return {reinterpret_cast<const std::uint8_t*>(settings.data()), settings.size()}; }

}  // namespace

TEST(PageFile, OnlyTheSettingsFileIsThereByItsNameInAnyCase) {
    struct row {
        const char* name;
        bool found;
    };
    // The near misses are one letter short, one too long, empty, with a path in front and without
    // the extension: the whole name has to match, only its case is free.
    for (const row& r :
         {row{"QL_CONFG.DEF", true}, row{"ql_confg.def", true}, row{"Ql_Confg.dEF", true}, row{"QL_CONFG.DE", false},
          row{"QL_CONFG.DEFX", false}, row{"", false}, row{"C:\\QL_CONFG.DEF", false}, row{"QL_CONFG", false}}) {
        page_file file = with_settings();
        const platform::dos_answer answer = file.open(0, r.name);
        EXPECT_EQ(answer.carry, !r.found) << r.name;
        if (!r.found) {
            // 2 is DOS's "file not found".
            EXPECT_EQ(answer.ax, 2) << r.name;
        }
    }
    // Without any settings even the right name is not found.
    page_file none(nullptr, 0);
    EXPECT_EQ(none.open(0, "QL_CONFG.DEF").ax, 2);
    EXPECT_TRUE(none.open(0, "QL_CONFG.DEF").carry);
}

TEST(PageFile, ReadWriteAndBothOpenItTheSharingBitsChangeNothing) {
    // Only the low three bits choose the access: 0x42 and 0xF2 both leave 2, read and write, and
    // 0x80 leaves 0, read.
    for (const std::uint8_t mode : {0x00, 0x01, 0x02, 0x42, 0x80, 0xF2}) {
        page_file file = with_settings();
        EXPECT_FALSE(file.open(mode, "QL_CONFG.DEF").carry) << int{mode};
    }
    // 0x47 leaves 7 in the low three bits, which is no access mode, so it is refused with 12,
    // invalid access code.
    for (const std::uint8_t mode : {0x03, 0x04, 0x07, 0x47}) {
        page_file file = with_settings();
        const platform::dos_answer answer = file.open(mode, "QL_CONFG.DEF");
        EXPECT_TRUE(answer.carry) << int{mode};
        EXPECT_EQ(answer.ax, 12) << int{mode};
    }
}

TEST(PageFile, EachHandleReadsOnToTheEndThenGetsNothing) {
    page_file file = with_settings();
    const std::uint16_t first = file.open(0, "QL_CONFG.DEF").ax;
    const std::uint16_t second = file.open(0, "QL_CONFG.DEF").ax;
    EXPECT_NE(first, second);
    char buffer[8] = {};
    EXPECT_EQ(file.read(first, 4, buffer).ax, 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Eight are asked for but 10 - 4 = 6 are left: a short read is a success that gives the count
    // in ax.
    EXPECT_EQ(file.read(first, 8, buffer).ax, 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    const platform::dos_answer at_end = file.read(first, 8, buffer);
    EXPECT_FALSE(at_end.carry);
    EXPECT_EQ(at_end.ax, 0);
    // The other handle has its own place in the file.
    EXPECT_EQ(file.read(second, 3, buffer).ax, 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
}

TEST(PageFile, HandlesRunOutAndOnlyOpenOnesAreValid) {
    page_file file = with_settings();
    std::uint16_t handles[8];
    for (std::uint16_t& h : handles) {
        const platform::dos_answer answer = file.open(0, "QL_CONFG.DEF");
        ASSERT_FALSE(answer.carry);
        EXPECT_GE(answer.ax, 5);  // after the standard devices
        h = answer.ax;
    }
    // The eight handles above are all there are; a ninth open gets 4, too many open files.
    EXPECT_EQ(file.open(0, "QL_CONFG.DEF").ax, 4);
    // One from the middle is closed, so the reopening below has to find the gap.
    EXPECT_FALSE(file.close(handles[2]).carry);
    char buffer[4];
    // The closed handle, two below the first that open may give, one above the last given and the
    // largest value: each gets 6, invalid handle, from read and close alike.
    for (const std::uint16_t bad :
         {handles[2], std::uint16_t{0}, std::uint16_t{4}, std::uint16_t(handles[7] + 1), std::uint16_t{0xFFFF}}) {
        EXPECT_EQ(file.read(bad, 1, buffer).ax, 6) << bad;
        EXPECT_TRUE(file.close(bad).carry) << bad;
        EXPECT_EQ(file.close(bad).ax, 6) << bad;
    }
    // A closed handle is given again, its file from the start.
    EXPECT_EQ(file.open(0, "QL_CONFG.DEF").ax, handles[2]);
    EXPECT_EQ(file.read(handles[2], 1, buffer).ax, 1);
    EXPECT_EQ(buffer[0], '0');
}
