// The start of the .COM and the interrupt handlers, in assembly: DOS enters at CS:0100h with
// CS = DS = ES = SS and only SP set, while the compiled code is 32-bit code running in real mode.

// clang-format off
asm(R"(
        .section .text.qlhelp_start, "ax", @progbits
        .code16
        .globl  _start
_start:
        cld
        # DOS leaves .bss as the memory happened to be.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        # Less than a whole segment to run in: end quietly, as on every other failure.
        cmpw    $__stack_floor, %sp
        jb      9f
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
9:      movw    $0x4C00, %ax
        int     $0x21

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
