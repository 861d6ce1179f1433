#include "platform/host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace platform::host {

std::uint16_t dos_code_from_errno(int error) {
    switch (error) {
        case ENOENT: return dos_code::file_not_found;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return dos_code::path_not_found;
        case EMFILE:
        case ENFILE: return dos_code::no_handle_left;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case ENXIO:
        case EWOULDBLOCK: return dos_code::access_denied;
        case EBADF: return dos_code::invalid_handle;
        case ENOMEM: return dos_code::out_of_memory;
        case EINVAL: return dos_code::invalid_access_code;
        case EIO: return dos_code::read_fault;
        default: return dos_code::unmapped;
    }
}

namespace {

// DOS tells a missing file (2) from a missing directory on the way to it (3); POSIX says ENOENT to both.
std::uint16_t not_found_code(const char* name_z) {
    const char* slash = std::strrchr(name_z, '/');
    if (slash == nullptr || slash == name_z) return dos_code::file_not_found;
    const std::string directory(name_z, static_cast<std::size_t>(slash - name_z));
    struct stat st {};
    return ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dos_code::file_not_found
                                                                      : dos_code::path_not_found;
}

std::uint16_t open_error(const char* name_z, int error) {
    return error == ENOENT ? not_found_code(name_z) : dos_code_from_errno(error);
}

// DOS does not tell upper from lower case in a name, and a settings file copied from a DOS disk or
// archive often arrives in lower case. For a name that does not exist as written: the one name in
// its directory that matches it but for case; of several, the one all in upper case, or else the
// first in byte order. Empty when none matches.
std::string name_as_dos_finds_it(const char* name_z) {
    const char* slash = std::strrchr(name_z, '/');
    const std::string directory = slash == nullptr  ? std::string(".")
                                  : slash == name_z ? std::string("/")
                                                    : std::string(name_z, static_cast<std::size_t>(slash - name_z));
    const std::string_view wanted(slash == nullptr ? name_z : slash + 1);
    if (wanted.empty()) return {};
    std::string wanted_upper(wanted);
    for (char& c : wanted_upper) c = dos_upper(c);
    DIR* entries = ::opendir(directory.c_str());
    if (entries == nullptr) return {};
    std::string best;
    while (const dirent* entry = ::readdir(entries)) {
        if (!same_dos_name(entry->d_name, wanted)) continue;
        const std::string_view name(entry->d_name);
        if (name == wanted_upper) {
            best = name;
            break;
        }
        if (best.empty() || name < best) best = name;
    }
    ::closedir(entries);
    if (best.empty()) return {};
    return slash == nullptr ? best : std::string(name_z, static_cast<std::size_t>(slash - name_z + 1)) + best;
}

bool read_only_in_dos_sense(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

}  // namespace

posix_files::~posix_files() {
    fds_.close_all([](int fd) { ::close(fd); });
}

dos_answer posix_files::open(std::uint8_t mode, const char* name_z) {
    // Only the access code has a meaning here: sharing, no-inherit and the reserved bit are accepted.
    const int access = mode & 7;
    if (access > 2) return dos_failure(dos_code::invalid_access_code);
    const bool for_writing = access != 0;
    if (fds_.full()) return dos_failure(dos_code::no_handle_left);

    // A directory, FIFO, socket or device under the name is refused before it is opened, so that
    // opening never blocks or has a device's side effects; fstat below closes the race.
    struct stat st {};
    std::string found;
    if (::stat(name_z, &st) != 0) {
        const int error = errno;
        if (error == ENOENT) found = name_as_dos_finds_it(name_z);
        if (found.empty()) return dos_failure(open_error(name_z, error));
        name_z = found.c_str();
        if (::stat(name_z, &st) != 0) return dos_failure(open_error(name_z, errno));
    }
    if (!S_ISREG(st.st_mode)) return dos_failure(dos_code::access_denied);
    if (for_writing && read_only_in_dos_sense(st)) return dos_failure(dos_code::access_denied);
    // What an open for writing would have been refused for besides: no write permission for this
    // user, a read-only file system, a running program's image.
    if (for_writing && ::faccessat(AT_FDCWD, name_z, W_OK, AT_EACCESS) != 0)
        return dos_failure(open_error(name_z, errno));

    const int fd = ::open(name_z, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return dos_failure(open_error(name_z, errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (for_writing && read_only_in_dos_sense(st))) {
        ::close(fd);
        return dos_failure(dos_code::access_denied);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {false, fds_.add(fd, access == 1)};
}

dos_answer posix_files::read(std::uint16_t handle, std::uint16_t count, void* buffer) {
    int* fd = fds_.find(handle);
    if (fd == nullptr) return dos_failure(dos_code::invalid_handle);
    if (fds_.write_only(handle)) return dos_failure(dos_code::access_denied);  // as DOS answers
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint16_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(*fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? dos_answer{false, done} : dos_failure(dos_code_from_errno(errno));
        if (n == 0) break;
        done = static_cast<std::uint16_t>(done + n);
    }
    return {false, done};
}

dos_answer posix_files::close(std::uint16_t handle) {
    int* fd = fds_.find(handle);
    if (fd == nullptr) return dos_failure(dos_code::invalid_handle);
    const int result = ::close(fds_.release(fd));
    if (result != 0 && errno != EINTR) return dos_failure(dos_code_from_errno(errno));
    return {false, 0};
}

}  // namespace platform::host
