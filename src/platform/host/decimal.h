// A non-negative number in decimal, appended to anything with push_back, without printf's machinery,
// which a small build would otherwise carry for this alone: the SGR and cursor-move writers use it
// both to write bytes and to count them, the size note to say the window's size.
#pragma once

namespace platform::host {

template <typename Out>
void append_decimal(Out& out, int n) {
    char digits[12];
    int size = 0;
    do {
        digits[size++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (size > 0) out.push_back(digits[--size]);
}

}  // namespace platform::host
