// The DOS version and video mode checks, and the DOS file layer.
#include <gtest/gtest.h>

#include "console/dos_file.h"
#include "console/environment.h"
#include "scripted_pc.h"
#include "temp_dir.h"

using console::dos_error;
using console::environment;
using console::file_mode;
using testing_pc::scripted_pc;

namespace {

// Runs a check; returns the failure name it raised, or "" when it passed.
template <typename Check>
std::string failure_of(scripted_pc& pc, Check check) {
    platform::runtime rt(pc);
    environment env(rt);
    if (testing_pc::run_to_exit([&] { check(env); }) != 0) return "";
    return std::string(rt.failure_name());
}

}  // namespace

TEST(DosVersion, TwoPointOneAndLaterPass) {
    struct row {
        std::uint8_t major, minor;
        const char* failure;
    };
    for (const row& r : {row{0, 0, "incorrect_dos_version"}, row{0, 30, "incorrect_dos_version"},
                         row{1, 25, "incorrect_dos_version"}, row{2, 0, "incorrect_dos_version"}, row{2, 1, ""},
                         row{2, 10, ""}, row{3, 30, ""}, row{5, 0, ""}, row{7, 10, ""}}) {
        scripted_pc pc;
        pc.dos_version_answer = static_cast<std::uint16_t>(r.minor << 8 | r.major);
        std::uint16_t saved_major = 0xFFFF;
        const std::string failure = failure_of(pc, [&](environment& env) {
            env.check_dos_version();
            saved_major = env.dos_major_version();
        });
        EXPECT_EQ(failure, r.failure) << int(r.major) << "." << int(r.minor);
        if (failure.empty()) {
            EXPECT_EQ(saved_major, r.major);
        }
    }
}

TEST(VideoMode, EveryModeNumberMapsToItsCodeAndSegment) {
    for (int mode = 0; mode < 256; ++mode) {
        std::string expected_failure;
        std::uint16_t expected_segment = 0;
        if (mode == 2 || mode == 3 || mode == 4 || mode == 5 || mode == 6) expected_segment = 0xB800;
        else if (mode == 7) expected_segment = 0xB000;
        else if (mode == 10) expected_segment = 0xA000;
        else if (mode == 0 || mode == 1 || (mode >= 13 && mode <= 16)) expected_failure = "illegal_graphic_mode";
        else expected_failure = "video_mode_out_of_range";

        scripted_pc pc;
        pc.video_mode = static_cast<std::uint8_t>(mode);
        pc.active_page = 3;  // another active page passes as well
        std::uint16_t segment = 0;
        const std::string failure = failure_of(pc, [&](environment& env) {
            env.check_video_mode();
            segment = env.video_segment();
        });
        EXPECT_EQ(failure, expected_failure) << "mode " << mode;
        EXPECT_EQ(segment, expected_segment) << "mode " << mode;
    }
}

TEST(VideoMode, TheQueryGivesPageCodeAndColumns) {
    scripted_pc pc;
    pc.video_mode = 14;
    pc.active_page = 1;
    pc.video_columns = 80;
    platform::runtime rt(pc);
    environment env(rt);
    const console::video_mode_info info = env.get_video_mode();
    EXPECT_EQ(info.page, 1);
    EXPECT_EQ(info.code, 18);
    EXPECT_EQ(info.columns, 80);
}

TEST(DosFiles, ErrorCodesMapToDosErrors) {
    struct row {
        std::uint16_t code;
        int error;
    };
    for (const row& r : {row{0, 0}, row{2, 2}, row{5, 5}, row{35, 35}, row{36, 40}, row{79, 40}, row{80, 36},
                         row{83, 39}, row{84, 40}, row{0xFFFF, 40}})
        EXPECT_EQ(static_cast<int>(console::map_dos_error(r.code)), r.error) << r.code;
}

TEST(DosFiles, TheOpenModeByteUnderDosTwoAndLater) {
    struct row {
        file_mode mode;
        int dos2, dos3;
    };
    for (const row& r :
         {row{file_mode{}, 0x02, 0x82}, row{file_mode{false, 4, false, 0}, 0x00, 0x40},
          row{file_mode{true, 1, true, 1}, 0x01, 0x99}, row{file_mode{false, 0, false, 2}, 0x02, 0x02}}) {
        EXPECT_EQ(console::open_mode_byte(r.mode, 2), r.dos2);
        EXPECT_EQ(console::open_mode_byte(r.mode, 3), r.dos3);
        EXPECT_EQ(console::open_mode_byte(r.mode, 7), r.dos3);
    }
}

class DosFileLayer : public ::testing::Test {
protected:
    testing_pc::temp_dir dir;
    scripted_pc pc;
    platform::runtime rt{pc};
    environment env{rt};
    console::dos_files files{pc, env};
};

TEST_F(DosFileLayer, OpensByTheNameWithTheModeOfTheDosVersion) {
    dir.write("QL_CONFG.DEF", "abc");
    pc.dos_version_answer = 0x1E03;  // 3.30
    env.check_dos_version();
    const console::open_result opened = files.dos_open(file_mode{}, "QL_CONFG.DEF");
    ASSERT_EQ(opened.error, dos_error::none);
    EXPECT_EQ(pc.calls_named("dos_open").back()->args[0], 0x82);
    char buffer[52] = {};
    EXPECT_EQ(files.dos_read(opened.handle, 3, buffer).bytes_read, 3);
    const console::read_result at_end = files.dos_read(opened.handle, 52, buffer);
    EXPECT_EQ(at_end.bytes_read, 0);
    EXPECT_EQ(at_end.error, dos_error::none);
    EXPECT_EQ(files.dos_close(opened.handle), dos_error::none);
    EXPECT_EQ(files.dos_close(opened.handle), dos_error::invalid_handle);
}

TEST_F(DosFileLayer, MissingAndReadOnlyFilesGiveTheirErrors) {
    env.check_dos_version();
    EXPECT_EQ(files.dos_open(file_mode{}, "QL_CONFG.DEF").error, dos_error::file_not_found);
    dir.write("QL_CONFG.DEF", "abc", 0444);
    EXPECT_EQ(files.dos_open(file_mode{}, "QL_CONFG.DEF").error, dos_error::access_denied);
}

TEST_F(DosFileLayer, ANameWithAZeroByteInsideNamesNoOtherFile) {
    dir.write("QL", "abc");
    env.check_dos_version();
    EXPECT_EQ(files.dos_open(file_mode{}, std::string_view("QL\0X", 4)).error, dos_error::path_not_found);
    EXPECT_FALSE(pc.called("dos_open"));
}
