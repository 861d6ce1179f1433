// The Win32 file layer's DOS answers, run under wine by the Windows tests: each case opens, reads or
// closes in a folder the tests made, and the answer is checked against what DOS gives. Prints one line
// per case; the status is the number of cases that failed.
//
//   files_check FOLDER      FOLDER holds: settings (11 bytes), read-only (read-only), sub/ (a folder)
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/windows/win32_files.h"

namespace {

int failures = 0;

void expect(const char* what, platform::dos_answer got, bool carry, unsigned ax) {
    const bool ok = got.carry == carry && got.ax == ax;
    std::printf("%s %s: carry %d ax %u", ok ? "ok" : "FAIL", what, got.carry ? 1 : 0, got.ax);
    if (!ok) std::printf(", expected carry %d ax %u", carry ? 1 : 0, ax);
    std::printf("\n");
    if (!ok) ++failures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = std::string(argv[1]) + "\\";
    const auto path = [&](const char* name) { return folder + name; };
    platform::windows::win32_files files;

    expect("a missing file", files.open(0, path("missing").c_str()), true, 2);
    expect("a missing folder on the way", files.open(0, path("nowhere\\settings").c_str()), true, 3);
    expect("a folder", files.open(0, path("sub").c_str()), true, 5);
    expect("a device", files.open(0, "NUL"), true, 5);
    expect("access code 3", files.open(3, path("settings").c_str()), true, 12);
    expect("a read-only file for reading and writing", files.open(2, path("read-only").c_str()), true, 5);
    expect("a read-only file for reading", files.open(0, path("read-only").c_str()), false, 5);
    expect("closed", files.close(5), false, 0);

    // In any case, as on DOS; read whole, then at the end nothing more.
    expect("the file in another case, for reading and writing", files.open(2, path("SETTINGS").c_str()), false, 5);
    char buffer[64] = {};
    expect("63 bytes asked, 11 there", files.read(5, 63, buffer), false, 11);
    if (std::memcmp(buffer, "0123456789A", 11) != 0) {
        std::printf("FAIL the bytes read are not the file's\n");
        ++failures;
    }
    expect("at the end", files.read(5, 63, buffer), false, 0);
    expect("a handle never given", files.read(9, 1, buffer), true, 6);
    expect("closed", files.close(5), false, 0);
    expect("closed twice", files.close(5), true, 6);

    // A write-only handle refuses reads, as DOS does.
    expect("for writing only", files.open(1, path("settings").c_str()), false, 5);
    expect("a read from it", files.read(5, 1, buffer), true, 5);
    files.close(5);

    // Fifteen at once, then no handle left.
    for (int i = 0; i < 15; ++i) files.open(0, path("settings").c_str());
    expect("a sixteenth", files.open(0, path("settings").c_str()), true, 4);
    return failures;
}
