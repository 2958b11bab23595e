/* The one target fact libgcc2.c takes from gcc's tm.h that the compiler's
 * __LIBGCC_ macros do not give: ARM's word is 4 bytes. */
#define MIN_UNITS_PER_WORD 4
