#include "console/keyboard.h"

namespace console {

key keyboard::read_key() {
    key k{false, read_char()};
    if (k.code == 0) k = {true, read_char()};
    return k;
}

}  // namespace console
