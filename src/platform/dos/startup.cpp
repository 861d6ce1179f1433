// The start of the .COM and the interrupt handlers, in assembly: DOS enters at CS:0100h with
// CS = DS = ES = SS and only SP set, while the compiled code is 32-bit code running in real mode.
// Every refusal at the start ends through interrupt 20h: a .COM's CS is its program segment prefix,
// which is all that interrupt needs, and it is the one way out that every DOS has.

// clang-format off
asm(R"(
        .section .text.qlhelp_start, "ax", @progbits
        .code16
        .globl  _start
_start:
        # The processor first, in instructions the 8086 has (the assembler refuses any other here):
        # nothing after this block runs on a PC before the 386. FLAGS bits 12-15 read as all set on
        # the 8086 and 8088 whatever is written to them, and as all clear on the 286 in real mode;
        # from the 386 on, bits 12-14 can be set.
        .arch   i8086
        pushfw
        popw    %bx                     # BX: the flags as DOS left them
        movw    %bx, %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      9f                      # bits 12-15 stayed set: an 8086 or 8088
        movw    %bx, %ax
        orw     $0x7000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        pushw   %bx
        popfw                           # the flags as they were
        testw   $0x7000, %ax
        jz      9f                      # bits 12-14 stayed clear: a 286
        .arch   i386
        # Less than a whole segment to run in: end before anything is written to it.
        cmpw    $__stack_floor, %sp
        jb      9f
        cld
        # DOS leaves .bss as the memory happened to be.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        # The compiled code addresses the stack through ESP and EBP.
        andw    $0xFFFC, %sp
        movzwl  %sp, %esp
        xorl    %ebp, %ebp
        # Static constructors, with 32-bit near calls as the compiled code makes them.
        movw    $__init_array_start, %bx
1:      cmpw    $__init_array_end, %bx
        jae     2f
        calll   *(%bx)
        addw    $4, %bx
        jmp     1b
2:      calll   qlhelp_dos_main
        # Refused: a quiet end, status 0, as on every other failure.
9:      int     $0x20

        # Interrupt 1Ch: count the tick, then chain to the previous handler, which returns.
        .section .text.qlhelp_tick, "ax", @progbits
        .globl  qlhelp_tick_handler
qlhelp_tick_handler:
        incw    %cs:qlhelp_tick_count
        ljmpw   *%cs:qlhelp_tick_chain

        # Interrupt 23h, Ctrl-Break: returning by IRET tells DOS to go on with the call it was in.
        .section .text.qlhelp_break, "ax", @progbits
        .globl  qlhelp_break_handler
qlhelp_break_handler:
        iret

        .section .data.qlhelp_tick, "aw", @progbits
        .balign 4
        .globl  qlhelp_tick_chain, qlhelp_tick_count
qlhelp_tick_chain:
        .long   0
qlhelp_tick_count:
        .word   0

        .text
        .code16gcc
)");
// clang-format on
