// What a line's running sum is made of, for the layout (layout.cpp) and its
// ARM assembly (layout_arm.S) alike, so that the two cannot part: the pen
// plus a bias in the top bits, which carry out when the pen reaches the
// screen's last column, and the counts of gaps and break points below. Also
// the margins of the line, from the target's width. Preprocessor
// definitions only, for the assembler; each value fits an int, and a side
// that shifts one into the top bits does so in its own unsigned arithmetic.
#pragma once

#include "platform/target.h"

#define LINE_PEN_START 2                        // the left margin
#define LINE_END_PEN (TARGET_SCREEN_WIDTH - 1)  // spare = LINE_END_PEN - pen
#define LINE_SUM_PEN_SHIFT 20
#define LINE_SUM_GAP_SHIFT 10
#define LINE_SUM_BREAK_SHIFT 1
#define LINE_SUM_PEN_FIELD (1 << (32 - LINE_SUM_PEN_SHIFT))  // the top field's size
#define LINE_SUM_BIAS (LINE_SUM_PEN_FIELD - LINE_END_PEN)    // pen 319 fills the field
#define LINE_SUM_START_PEN (LINE_SUM_BIAS + LINE_PEN_START)  // a fresh line's top bits
// The step of a byte that the rules decide: it always carries.
#define LINE_STEP_CLAMPED TARGET_SCREEN_WIDTH
// The most a word carried to a fresh line may advance and stay below the
// line's last column, where the rules take over.
#define LINE_CARRIED_WORD_MAX (LINE_END_PEN - LINE_PEN_START - 1)
// Every byte the steps take moves the pen by 2 or more, so a line that the
// steps alone measure carries within this many bytes.
#define LINE_STEPS_CARRY_WITHIN (TARGET_SCREEN_WIDTH / 2)
