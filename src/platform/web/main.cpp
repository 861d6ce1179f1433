// The module's entry points, called by the page. Each run is a new instance of the module, so nothing
// here is ever started twice.
#include <cstddef>
#include <cstdint>

#include "control/program.h"
#include "platform/host/cp437.h"
#include "platform/host/pc_key_codes.h"
#include "platform/web/runtime_heap.h"
#include "platform/web/web_pc.h"

extern "C" {

// Runs the viewer; size -1 means that there is no settings file. Comes back into the page only by
// suspending in a wait (the page rewinds it) or through the page's exit.
__attribute__((export_name("qlhelp_run"))) void qlhelp_run(const std::uint8_t* settings, std::int32_t size) {
    // On the heap: the key queue alone would take a good part of the stack.
    auto* machine =
        new platform::web::web_pc(size < 0 ? nullptr : settings, size < 0 ? 0 : static_cast<std::size_t>(size));
    control::run_program(*machine);
}

// The page's glyphs: the Unicode character that shows a code page 437 code.
__attribute__((export_name("qlhelp_unicode"))) std::uint32_t qlhelp_unicode(std::uint32_t code) {
    return platform::host::cp437_unicode[code & 0xFF];
}

// The page's keys with Shift, Ctrl or Alt: the extended code of a plain extended key with what is held
// (bit 0 Shift, bit 1 Ctrl, bit 2 Alt), or 0 where the PC has no such key.
__attribute__((export_name("qlhelp_modified_key"))) std::uint32_t qlhelp_modified_key(std::uint32_t plain,
                                                                                      std::uint32_t held) {
    platform::host::pc_key out{};
    const platform::host::pc_key key{true, static_cast<std::uint8_t>(plain)};
    if (plain > 0xFF || !platform::host::with_held(key, (held & 1) != 0, (held & 2) != 0, (held & 4) != 0, out))
        return 0;
    return out.code;
}

// Alt with the key of the main block that types `character` unshifted or shifted: its extended code,
// or 0 where no such key types it.
__attribute__((export_name("qlhelp_alt_key"))) std::uint32_t qlhelp_alt_key(std::uint32_t character) {
    return character > 0x7F ? 0 : platform::host::alt_code(static_cast<unsigned char>(character));
}

// Memory the page fills before a run: the settings file's bytes, the save area of a suspended run.
__attribute__((export_name("qlhelp_alloc"))) void* qlhelp_alloc(std::size_t bytes) {
    return platform::web::heap_allocate(bytes);
}

}  // extern "C"
