// DOS file handles over real files in a temporary directory.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/host/posix_files.h"
#include "temp_dir.h"

using platform::host::posix_files;
using testing_pc::temp_dir;

TEST(PosixFiles, ErrnoStandsForTheDosCode) {
    struct row {
        int error;
        std::uint16_t code;
    };
    for (const row& r : {row{ENOENT, 2}, row{ENOTDIR, 3}, row{EMFILE, 4}, row{ENFILE, 4}, row{EACCES, 5}, row{EPERM, 5},
                         row{EROFS, 5}, row{EISDIR, 5}, row{EBADF, 6}, row{ENOSPC, 0xFF}})
        EXPECT_EQ(platform::host::dos_code_from_errno(r.error), r.code) << r.error;
}

TEST(PosixFiles, MissingFilesAndPathsFail) {
    temp_dir dir;
    posix_files files;
    EXPECT_EQ(files.open(2, "QL_CONFG.DEF").ax, 2);
    EXPECT_TRUE(files.open(2, "QL_CONFG.DEF").carry);
    EXPECT_EQ(files.open(0, "nowhere/QL_CONFG.DEF").ax, 3);
}

// Read through a fresh set of handles: the bytes of the file `open` finds under `name`, or "" when
// it finds none.
std::string read_back(const char* name) {
    posix_files files;
    const auto opened = files.open(2, name);
    if (opened.carry) return "";
    char bytes[16] = {};
    const auto read = files.read(opened.ax, sizeof bytes, bytes);
    files.close(opened.ax);
    return std::string(bytes, read.ax);
}

TEST(PosixFiles, ANameIsFoundWithoutRegardToCaseAsDosWouldFindIt) {
    struct row {
        const char* name;
        std::vector<const char*> files;  // each holds its own name
        const char* found;               // "" for none
    };
    const row rows[] = {
        {"QL_CONFG.DEF", {"ql_confg.def"}, "ql_confg.def"},
        {"QL_CONFG.DEF", {"Ql_Confg.Def", "ql_confg.def"}, "Ql_Confg.Def"},                  // the first in byte order
        {"ql_confg.def", {"ql_confg.DEF", "QL_CONFG.DEF", "Ql_confg.def"}, "QL_CONFG.DEF"},  // the upper-case one
        {"QL_CONFG.DEF", {"QL_CONFG.DEF", "ql_confg.def"}, "QL_CONFG.DEF"},                  // the exact name first
        {"QL_CONFG.DEF", {"QL_CONFG.DE", "QL_CONFG.DEFX", "qL_cOnFg.dEf~"}, ""},
        {"sub/QL_CONFG.DEF", {"sub/ql_confg.def"}, "sub/ql_confg.def"},
    };
    for (const row& r : rows) {
        temp_dir dir;
        ::mkdir("sub", 0755);
        for (const char* file : r.files) dir.write(file, file);
        EXPECT_EQ(read_back(r.name), r.found) << r.name << " among " << r.files.size();
    }
    temp_dir dir;
    EXPECT_EQ(posix_files().open(0, "nowhere/ql_confg.def").ax, 3) << "a missing directory is still one";
    // Everything else about the file stays: a read-only lower-case file is still refused for writing.
    dir.write("ql_confg.def", "abc", 0444);
    EXPECT_EQ(posix_files().open(2, "QL_CONFG.DEF").ax, 5);
    EXPECT_FALSE(posix_files().open(0, "QL_CONFG.DEF").carry);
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

// The events an inotify watch on `name` reports for what `act` does.
template <typename Act>
std::vector<std::uint32_t> file_events(const char* name, Act act) {
    const int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(in, 0);
    EXPECT_GE(::inotify_add_watch(in, name, IN_ALL_EVENTS), 0);
    act();
    std::vector<std::uint32_t> masks;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            masks.push_back(e->mask);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    ::close(in);
    return masks;
}

bool any_of_mask(const std::vector<std::uint32_t>& masks, std::uint32_t bit) {
    for (std::uint32_t m : masks)
        if (m & bit) return true;
    return false;
}

// Nothing is ever written, so no open, whatever its DOS access, may look like a change to the file.
TEST(PosixFiles, OpeningForWritingTellsNoWatcherOfAChange) {
    temp_dir dir;
    dir.write("QL_CONFG.DEF", "0123456789abc");
    for (std::uint8_t mode : {0, 1, 2, 0x42}) {
        SCOPED_TRACE(int(mode));
        posix_files files;
        const auto masks = file_events("QL_CONFG.DEF", [&] {
            const auto opened = files.open(mode, "QL_CONFG.DEF");
            ASSERT_FALSE(opened.carry);
            char buffer[11];
            files.read(opened.ax, sizeof buffer, buffer);
            EXPECT_FALSE(files.close(opened.ax).carry);
        });
        EXPECT_TRUE(any_of_mask(masks, IN_OPEN)) << "the watch saw nothing at all";
        EXPECT_TRUE(any_of_mask(masks, IN_CLOSE_NOWRITE));
        EXPECT_FALSE(any_of_mask(masks, IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB));
    }
}

// A file that has write permission bits, but not for this user, is refused for writing as before,
// though the host file is only ever opened for reading. Root can write anything, so the check runs
// as an ordinary user: root drops to one in a child process.
TEST(PosixFiles, AFileThisUserCannotWriteIsRefusedForWriting) {
    struct stat st {};
    ASSERT_EQ(::stat("/etc/passwd", &st), 0);
    ASSERT_NE(st.st_mode & S_IWUSR, 0u);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        posix_files files;
        int failures = 0;
        for (std::uint8_t mode : {1, 2, 0x42}) {
            const auto answer = files.open(mode, "/etc/passwd");
            if (!answer.carry || answer.ax != 5) failures |= 1;
        }
        if (files.open(0, "/etc/passwd").carry) failures |= 2;
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: an open for writing was let through, 2: reading failed, 10: no user";
}

// A handle opened write-only cannot be read, as on DOS; it closes as any other.
TEST(PosixFiles, AWriteOnlyHandleRefusesReads) {
    temp_dir dir;
    dir.write("f", "abc");
    posix_files files;
    const auto opened = files.open(1, "f");
    ASSERT_FALSE(opened.carry);
    char buffer[3] = {'.', '.', '.'};
    const auto answer = files.read(opened.ax, 3, buffer);
    EXPECT_TRUE(answer.carry);
    EXPECT_EQ(answer.ax, 5);
    EXPECT_EQ(std::string(buffer, 3), "...");
    EXPECT_FALSE(files.close(opened.ax).carry);
    // The slot it leaves reads normally when opened again for reading.
    const auto again = files.open(0, "f");
    ASSERT_FALSE(again.carry);
    EXPECT_EQ(again.ax, opened.ax);
    EXPECT_EQ(files.read(again.ax, 3, buffer).ax, 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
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
