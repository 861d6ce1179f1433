// The floor for the first screen: a static program that writes, in one write, the bytes the viewer
// wrote for its opening screen (handed over in QLHELP_FIRST_SCREEN: they hold no NUL), then waits for a
// line so that it ends as the other contenders do. What any program that shows that screen costs.
#include <unistd.h>
#include <cstdlib>
#include <cstring>

int main() {
    const char* bytes = std::getenv("QLHELP_FIRST_SCREEN");
    if (bytes == nullptr) return 1;
    const auto size = static_cast<ssize_t>(std::strlen(bytes));
    if (write(1, bytes, static_cast<std::size_t>(size)) != size) return 1;
    char key = 0;
    return read(0, &key, 1) == 1 ? 0 : 1;
}
