// The machine a build is for, chosen in one place: CMake's READER_TARGET
// defines READER_TARGET_<NAME>, and the description of that target, in
// platform/targets/, says what the rest of the reader is built to. A new
// target is a description there and its platform file beside this one.
#pragma once

#if defined(READER_TARGET_GP2X)
#include "platform/targets/gp2x.h"
#elif defined(READER_TARGET_PC)
#include "platform/targets/pc.h"
#else
#error "no target: CMake's READER_TARGET names one"
#endif
