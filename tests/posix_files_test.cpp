// DOS file handles over real files in a temporary directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/host/posix_files.h"
#include "temp_dir.h"

using platform::host::posix_files;
using testing_pc::temp_dir;

TEST(PosixFiles, ErrnoStandsForTheDosCode) {
    struct row {
        int error;
        std::uint16_t code;
    };
    for (const row& r : {row{ENOENT, 2}, row{ENOTDIR, 3}, row{EMFILE, 4}, row{ENFILE, 4}, row{EACCES, 5},
                         row{EPERM, 5}, row{EROFS, 5}, row{EISDIR, 5}, row{EBADF, 6}, row{ENOSPC, 0xFF}})
        EXPECT_EQ(platform::host::dos_code_from_errno(r.error), r.code) << r.error;
}

TEST(PosixFiles, MissingFilesAndPathsFail) {
    temp_dir dir;
    posix_files files;
    EXPECT_EQ(files.open(2, "QL_CONFG.DEF").ax, 2);
    EXPECT_TRUE(files.open(2, "QL_CONFG.DEF").carry);
    EXPECT_EQ(files.open(0, "nowhere/QL_CONFG.DEF").ax, 3);
}

TEST(PosixFiles, AReadOnlyFileCannotBeOpenedForWritingEvenByRoot) {
    temp_dir dir;
    dir.write("ro", "abc", 0444);
    posix_files files;
    for (std::uint8_t mode : {1, 2, 0x82, 0xC2}) {
        const auto answer = files.open(mode, "ro");
        EXPECT_TRUE(answer.carry) << int(mode);
        EXPECT_EQ(answer.ax, 5) << int(mode);
    }
    EXPECT_FALSE(files.open(0, "ro").carry) << "reading it is fine";
}

TEST(PosixFiles, OnlyRegularFilesOpenAndNothingBlocks) {
    temp_dir dir;
    ASSERT_EQ(::mkdir("dir", 0755), 0);
    ASSERT_EQ(::mkfifo("fifo", 0666), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", "sock");
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    posix_files files;
    // A FIFO with no writer would block an ordinary open for reading forever.
    for (const char* name : {"dir", "fifo", "sock", "/dev/null"})
        for (std::uint8_t mode : {0, 1, 2}) {
            const auto answer = files.open(mode, name);
            EXPECT_TRUE(answer.carry) << name << " " << int(mode);
            EXPECT_EQ(answer.ax, 5) << name << " " << int(mode);
        }
    ::close(sock);
}

TEST(PosixFiles, AccessBitsBeyondReadWriteAreRefused) {
    temp_dir dir;
    dir.write("f", "x");
    posix_files files;
    EXPECT_EQ(files.open(3, "f").ax, 12);
    // Sharing, no-inherit and the reserved bit have no effect.
    EXPECT_FALSE(files.open(0x80 | 0x40 | 0x08 | 2, "f").carry);
}

TEST(PosixFiles, ReadsGiveWhatTheFileHoldsAndLeaveTheRestOfTheBuffer) {
    temp_dir dir;
    dir.write("f", "0123456789");
    posix_files files;
    const auto opened = files.open(2, "f");
    ASSERT_FALSE(opened.carry);
    EXPECT_GE(opened.ax, 5);
    char buffer[8] = {'.', '.', '.', '.', '.', '.', '.', '.'};
    EXPECT_EQ(files.read(opened.ax, 6, buffer).ax, 6);
    auto short_read = files.read(opened.ax, 8, buffer);
    EXPECT_FALSE(short_read.carry);
    EXPECT_EQ(short_read.ax, 4);
    EXPECT_EQ(std::string(buffer, 8), "678945..");
    auto past_end = files.read(opened.ax, 8, buffer);
    EXPECT_FALSE(past_end.carry);
    EXPECT_EQ(past_end.ax, 0);
    EXPECT_EQ(std::string(buffer, 8), "678945..");
    EXPECT_FALSE(files.close(opened.ax).carry);
}

TEST(PosixFiles, HandlesNotOpenedHereAreInvalid) {
    posix_files files;
    char byte = 0;
    for (std::uint16_t handle : {0, 1, 2, 4, 5, 19, 20, 0xFFFF}) {
        EXPECT_EQ(files.read(handle, 1, &byte).ax, 6) << handle;
        EXPECT_EQ(files.close(handle).ax, 6) << handle;
    }
}
