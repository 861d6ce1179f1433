/* A tiny-model .COM: loaded at offset 100h of one segment that holds code, data, .bss and the stack. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack the viewer needs below the top of the segment, with room to spare. */
qlhelp_stack_bytes = 0x2000;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.qlhelp_start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    __stack_floor = __bss_end + qlhelp_stack_bytes;

    /* What the linker makes for position-independent code, which this build never has. */
    .unused_pic (NOLOAD) : { *(.got) *(.got.plt) *(.igot.plt) *(.iplt) *(.rel.*) }

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.group) }
}

ASSERT(SIZEOF(.unused_pic) == 0, "QLHELP.COM: position-independent code in the objects")
ASSERT(__stack_floor <= 0xFFFE, "QLHELP.COM: code, data, .bss and stack do not fit one 64 KiB segment")
