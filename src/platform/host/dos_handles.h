// The DOS handles of a host file layer: which host file each stands for, and whether it was opened
// with DOS access 1 (write only), whose reads DOS refuses. DOS hands out 5 and up: 0..4 are the
// standard devices, which the viewer never opens by name.
#pragma once

#include <array>
#include <cstdint>

namespace platform::host {

template <typename Native, Native none>
class dos_handles {
public:
    static constexpr std::uint16_t first = 5;
    static constexpr int capacity = 15;

    dos_handles() { files_.fill(none); }

    bool full() const {
        for (const Native& file : files_)
            if (file == none) return false;
        return true;
    }
    // Takes the first free handle for `file`; the caller has made sure one is free.
    std::uint16_t add(Native file, bool write_only) {
        int i = 0;
        while (files_[static_cast<std::size_t>(i)] != none) ++i;
        files_[static_cast<std::size_t>(i)] = file;
        write_only_[static_cast<std::size_t>(i)] = write_only;
        return static_cast<std::uint16_t>(first + i);
    }
    // The host file of an open handle; null for any other number.
    Native* find(std::uint16_t handle) {
        if (handle < first || handle >= first + capacity) return nullptr;
        Native& file = files_[handle - first];
        return file != none ? &file : nullptr;
    }
    bool write_only(std::uint16_t handle) const { return write_only_[handle - first]; }
    // Frees an open handle, giving back its host file to be closed.
    Native release(Native* file) {
        const Native taken = *file;
        *file = none;
        return taken;
    }
    template <typename Close>
    void close_all(Close close) {
        for (Native& file : files_)
            if (file != none) close(release(&file));
    }

private:
    std::array<Native, capacity> files_;
    std::array<bool, capacity> write_only_{};
};

}  // namespace platform::host
