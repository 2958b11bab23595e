// The common lines of break_lines on the handheld's ARMv4T, by hand: the
// bytes measured eight to a block while they fit, and the lines that end
// at a newline, at a space or tab that does not fit, or at a glyph that
// overflows (breaking at the last break point, or with none). Everything
// else it leaves to the rules in layout.cpp, which call it again. The step
// entries and the line's sum are those of layout.cpp.
//
//   void lay_lines_arm(layout_run* run)
//
// layout_run (layout.cpp): p, s, sum, line, text, text_end, table_end,
// step; p, s, sum and line are left where the rules take over. The sum's
// fields and the line's margins come from display/line_sum.h, as the C++
// layout's do.
#include "display/line_sum.h"

        .arch   armv4t
        .arm
        .syntax unified
        .text
        .align  2
        .global lay_lines_arm
        .type   lay_lines_arm, %function

// r0 the byte to measure, r1 the sum, r2 the step table, r3 the last
// start of a bounded block, r4 the line's start, r5 its entry, r6-r10
// free, r11 the text, r12 the sum of a fresh line, lr the last start of a
// line whose blocks need no bound; the run's address lies on the stack.
ONE_GAP = 1 << LINE_SUM_GAP_SHIFT
ONE_BREAK = 1 << LINE_SUM_BREAK_SHIFT
GAPS = 255 << LINE_SUM_GAP_SHIFT               // the gap count of a line, at most 255
START = LINE_SUM_START_PEN << LINE_SUM_PEN_SHIFT  // the sum of a fresh line, pen 2
START_HIGH = START & 0xFF000000                // (0xEC300000, as two immediates)
START_LOW = START & 0x00FFFFFF
CLAMPED = LINE_STEP_CLAMPED << LINE_SUM_PEN_SHIFT  // a step the rules decide
PEN = LINE_SUM_PEN_SHIFT                       // the shift to the pen's field
PEN_FIELD = LINE_SUM_PEN_FIELD
BREAKS_LEFT = 32 - LINE_SUM_GAP_SHIFT          // the shift that keeps the break count
// Past the line's start the steps carry within LINE_STEPS_CARRY_WITHIN
// bytes, and a block's eight and the byte that carries lie beyond that.
FREE_SLACK = LINE_STEPS_CARRY_WITHIN + 16

.macro  fresh_line
        mov     r1, r12
.endm

// The steps of the eight bytes from r0 on, r0 past them: the first four
// summed in r6, all eight in r7.
.macro  eight_steps
        ldrb    r6, [r0], #1
        ldrb    r7, [r0], #1
        ldrb    r8, [r0], #1
        ldrb    r9, [r0], #1
        ldr     r6, [r2, r6, lsl #2]
        ldr     r7, [r2, r7, lsl #2]
        ldr     r8, [r2, r8, lsl #2]
        ldr     r9, [r2, r9, lsl #2]
        add     r6, r6, r7
        add     r6, r6, r8
        add     r6, r6, r9
        ldrb    r7, [r0], #1
        ldrb    r8, [r0], #1
        ldrb    r9, [r0], #1
        ldrb    r10, [r0], #1
        ldr     r7, [r2, r7, lsl #2]
        ldr     r8, [r2, r8, lsl #2]
        ldr     r9, [r2, r9, lsl #2]
        ldr     r10, [r2, r10, lsl #2]
        add     r7, r7, r8
        add     r7, r7, r9
        add     r7, r7, r10
        add     r7, r6, r7
.endm

// One byte, alone: on to .Lcrossed_byte when it carries.
.macro  one_byte
        ldrb    r9, [r0], #1
        ldr     r6, [r2, r9, lsl #2]
        adds    r1, r1, r6
        bcs     .Lcrossed_byte
.endm

// The entry of a line ending before r7: start, then length | gaps << 8 |
// spare (r8) << 16; r6 holds the gaps as the sum does.
.macro  record_line
        orr     r7, r7, r6, lsr #2
        orr     r7, r7, r8, lsl #16
        sub     r6, r4, r11
        stmia   r5!, {r6, r7}
.endm

lay_lines_arm:
        stmfd   sp!, {r0, r4-r11, lr}
        ldr     r4, [r0, #4]
        ldr     r1, [r0, #8]
        ldr     r5, [r0, #12]
        ldr     r11, [r0, #16]
        mov     lr, #0
        mov     r12, #START_HIGH
        orr     r12, r12, #START_LOW
        ldr     r2, [r0, #28]
        ldr     r0, [r0]
        b       .Lbounded_line

// Blocks of eight from r0 on, for a line that only steps have measured:
// each moves the pen by 2 or more, so it carries within 160 bytes of the
// line's start, and only near the text's end need the blocks be bounded.
.Lresume:
        cmp     r4, lr
        bhi     .Lstretch
.Lfree_block:
        eight_steps
        adds    r1, r1, r7
        bcc     .Lfree_block
// The block carried: its first half, or the bytes of its second.
.Lcrossed:
        sub     r1, r1, r7
        adds    r8, r1, r6
        movcc   r1, r8
        subcs   r0, r0, #8
        subcc   r0, r0, #4
.Lrefine:
        ldrb    r9, [r0], #1
        ldr     r6, [r2, r9, lsl #2]
        adds    r1, r1, r6
        bcc     .Lrefine

// r0 - 1 is the byte r9 whose step r6 carried: take it back off.
.Lcrossed_byte:
        sub     r1, r1, r6
        sub     r0, r0, #1
        cmp     r6, #CLAMPED
        bcs     .Lclamped
        mov     r8, r1, lsr #PEN
        rsb     r8, r8, #PEN_FIELD      // spare: 319 - pen
        tst     r6, #ONE_GAP
        bne     .Lgap
        // A glyph: at exactly 319 it is taken.
        cmp     r8, r6, lsr #PEN
        bcs     .Lfull
// The glyph at r0 overflows, r8 being the spare before it. With no break
// point counted there is none; else back to the last, adding up the word
// after it. The line's first byte is never one, but it ends the search.
.Lglyph_over:
        movs    r9, r1, lsl #BREAKS_LEFT
        beq     .Lno_point
        mov     r10, r0
        mov     r9, #0
.Lback:
        ldrb    r7, [r10, #-1]!
        ldr     r7, [r2, r7, lsl #2]
        tst     r7, #ONE_BREAK
        addeq   r9, r9, r7, lsr #PEN
        beq     .Lback
        cmp     r10, r4
        beq     .Lno_point
        // A word that would not stay below 319 on a line of its own goes
        // to the rules.
        cmp     r9, #LINE_CARRIED_WORD_MAX
        bhi     .Llong_word
        add     r8, r8, r9
        and     r6, r1, #GAPS
        tst     r7, #ONE_GAP
        addne   r8, r8, r7, lsr #PEN
        subne   r6, r6, #ONE_GAP
        sub     r7, r10, r4
        add     r7, r7, #1
        record_line
        // The word opens the next line, measured: go on from r0.
        add     r4, r10, #1
        add     r1, r12, r9, lsl #PEN
        b       .Lresume

// The glyph at r0 brings the pen to 319 exactly: taken, the next byte ends
// the line, unless its step is 320 (an advance of 0 or 1, the text's end
// among them, or of 320 or more), which the rules see to.
.Lfull:
        ldrb    r9, [r0, #1]
        ldr     r10, [r2, r9, lsl #2]
        cmp     r9, #10
        beq     1f
        cmp     r10, #CLAMPED
        bcs     .Lout
1:      add     r1, r1, r6              // the glyph's counts: a hyphen is a break point
        add     r0, r0, #1
        mov     r8, #0
        mov     r6, r10
        cmp     r9, #10
        beq     .Lnewline
        tst     r6, #ONE_GAP
        bne     .Lgap
        b       .Lglyph_over

// A word too long to carry goes to the rules, from before the glyph taken
// at 319 if there is one (the spare then being 0).
.Llong_word:
        cmp     r8, #0
        bne     .Lout
        ldrb    r9, [r0, #-1]!
        ldr     r6, [r2, r9, lsl #2]
        sub     r1, r1, r6
        b       .Lout

// No break point: the glyph opens the next line, this one not stretched.
.Lno_point:
        // (the first byte of a line, too wide for it, stands alone: the
        // rules see to it)
        cmp     r0, r4
        beq     .Lout
        sub     r7, r0, r4
        sub     r6, r4, r11
        stmia   r5!, {r6, r7}
        mov     r4, r0
        fresh_line
        b       .Lresume

// A space or tab that does not fit ends the line and is dropped.
.Lgap:
        sub     r7, r0, r4
        and     r6, r1, #GAPS
        record_line
        add     r0, r0, #1
        mov     r4, r0
        fresh_line
        b       .Lresume

// A newline has a step of 320 as well.
.Lclamped:
        cmp     r9, #10
        bne     .Lout

// A newline ends the paragraph. After a line that was not empty, the next
// is measured a byte at a time at first: short lines then cost no blocks
// taken back. (An empty line is most often followed by a paragraph.)
.Lnewline:
        subs    r7, r0, r4
        and     r6, r1, #GAPS
        orr     r7, r7, r6, lsr #2
        sub     r6, r4, r11
        stmia   r5!, {r6, r7}
        add     r0, r0, #1
        mov     r4, r0
        fresh_line
        beq     .Lresume
        cmp     r4, lr
        bhi     .Lstretch
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        one_byte
        b       .Lfree_block

// Past the stretch of lines that need no bound: every line moves the
// start on by a byte or more, so the next stretch ends at the text's end
// less FREE_SLACK or where the table could fill, whichever comes first.
.Lstretch:
        ldr     r3, [sp]
        ldr     r6, [r3, #24]
        cmp     r5, r6
        beq     .Lout
        ldr     lr, [r3, #20]
        sub     lr, lr, #FREE_SLACK
        sub     r6, r6, r5
        add     r6, r4, r6, lsr #3
        sub     r6, r6, #1
        cmp     r6, lr
        movlo   lr, r6
        cmp     r4, lr
        bls     .Lfree_block
// A line the rules have had, or one near the text's end or the table's:
// blocks while eight bytes are left before the 256th or the text's end (r3
// the last start of one).
.Lbounded_line:
        ldr     r3, [sp]
        ldr     r3, [r3, #20]
        sub     r3, r3, #7
        add     r8, r4, #248
        cmp     r8, r3
        movlo   r3, r8
        cmp     r0, r3
        bcs     .Ltail
.Lblock:
        eight_steps
        adds    r1, r1, r7
        cmpcc   r0, r3
        bcc     .Lblock
        // A carry leaves the sum below the block's own.
        cmp     r1, r7
        bcc     .Lcrossed

// Fewer than eight bytes before the line's or the text's end: one at a
// time, and at the end the rules decide.
.Ltail:
        ldr     r7, [sp]
        ldr     r7, [r7, #20]
        add     r8, r4, #255
        cmp     r8, r7
        movhi   r8, r7
.Ltail_byte:
        cmp     r0, r8
        beq     .Lout
        one_byte
        b       .Ltail_byte

.Lout:
        ldr     r6, [sp]
        str     r0, [r6]
        str     r4, [r6, #4]
        str     r1, [r6, #8]
        str     r5, [r6, #12]
        ldmfd   sp!, {r0, r4-r11, lr}
        bx      lr
        .size   lay_lines_arm, .-lay_lines_arm
        .section .note.GNU-stack,"",%progbits
