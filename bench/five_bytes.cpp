// The tinfo floor for start-up time and memory: a program that writes five bytes, then waits for a
// line so that its memory and idle figures can be read while it rests; dynamic with libtinfo, first
// doing what every terminfo program does at start (the locale's character set and the terminal's
// entry), the least a program like the viewer costs.
#include <unistd.h>

#ifdef WITH_TERMINFO
#include <langinfo.h>
#include <term.h>
#include <clocale>
#endif

int main() {
#ifdef WITH_TERMINFO
    std::setlocale(LC_CTYPE, "");
    if (nl_langinfo(CODESET) == nullptr) return 1;
    int error = 0;
    if (setupterm(nullptr, 1, &error) != 0) return 1;
#endif
    static const char ready[] = "ready";
    if (write(1, ready, 5) != 5) return 1;
    char key = 0;
    return read(0, &key, 1) == 1 ? 0 : 1;
}
