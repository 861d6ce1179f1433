// The modified keys' table as a back-end reads it: which modifier wins, and keys it does not hold.
#include <gtest/gtest.h>

#include "platform/host/pc_key_codes.h"

using platform::host::pc_key;
using platform::host::with_held;

TEST(PcKeyCodes, ModifiersCountAltThenCtrlThenShift) {
    struct row {
        pc_key plain;
        bool shift, ctrl, alt;
        bool known;
        pc_key out;
    };
    const pc_key f1{true, 59}, up{true, 72}, letter{false, 'a'}, alt_x{true, 45};
    // clang-format off
    const row table[] = {
        {f1,     false, false, false, true,  f1},
        {f1,     true,  false, false, true,  {true, 84}},
        {f1,     false, true,  false, true,  {true, 94}},
        {f1,     true,  true,  false, true,  {true, 94}},
        {f1,     true,  true,  true,  true,  {true, 104}},
        {up,     true,  false, false, true,  up},         // a cursor key with Shift is itself
        {up,     false, false, true,  true,  {true, 152}},
        {letter, false, false, false, true,  letter},
        {letter, false, true,  false, false, {}},
        {alt_x,  true,  false, false, false, {}},         // an extended key the table does not hold
    };
    // clang-format on
    for (const row& r : table) {
        const pc_key untouched{false, 0xEE};
        pc_key out = untouched;
        EXPECT_EQ(with_held(r.plain, r.shift, r.ctrl, r.alt, out), r.known) << int(r.plain.code);
        EXPECT_EQ(out, r.known ? r.out : untouched) << int(r.plain.code);
    }
}

// Each row's codes are the PC's own and distinct: a typo that sends two keys to one code is caught.
TEST(PcKeyCodes, NoTwoModifiedKeysShareACode) {
    bool seen[256] = {};
    for (const auto& k : platform::host::modified_keys)
        for (const std::uint8_t code : {k.shift, k.ctrl, k.alt}) {
            if (code == k.plain) continue;
            EXPECT_FALSE(seen[code]) << int(code);
            seen[code] = true;
        }
}
