/* The C++ headers the viewer uses (<cstdint>, <array>, <string_view>) reach this file through the host's
   C library configuration; a 16-bit build has no C library, so there is nothing to declare. */
