/* What libgcc2.c includes of the C library, as gcc's own tsystem.h would. */
#include <stddef.h>
#include <float.h>
#include <limits.h>
