// A desktop PC, standing in for the GP2X: the same screen, shown in a
// window, the same buttons, which its keys and wheel become, and the same
// registers, in a file that READER_REGISTERS names with the block at its
// start; two pages of its own. Built for the machine it runs on.
#pragma once

#include "platform/targets/gp2x.h"

#undef TARGET_CPU
#undef TARGET_REGISTER_FILE
#undef TARGET_REGISTER_OFFSET
#define TARGET_REGISTER_OFFSET 0
