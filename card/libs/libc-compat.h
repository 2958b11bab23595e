/* What the C++ library's headers expect of a C library and dietlibc's
 * headers do not give a C++ compile, put in before anything else is read
 * (-include) in the card's C++ build.
 *
 * - libstdc++'s configuration asks glibc's __GLIBC_PREREQ; this is no glibc.
 * - dietlibc reads C99 from __STDC_VERSION__, which C++ does not define:
 *   without it a strict compile loses its 64-bit declarations and has
 *   "inline" defined away, which breaks libstdc++'s inline namespaces.
 * - C++11 has stdint.h's limit and constant macros without asking, which
 *   dietlibc gives C++ only when asked.
 * - dietlibc's offsetof is the old null-pointer form, which is no constant
 *   expression in C++: the compiler's builtin takes its place.
 * - <cstddef>, <cstdlib> and <ctime> name a few C11 declarations by using
 *   directives. They are declared so that the headers read; the reader
 *   calls none of them, so nothing is linked for them.
 */
#ifndef READER_LIBC_COMPAT_H
#define READER_LIBC_COMPAT_H

#define __GLIBC_PREREQ(major, minor) 0

#ifdef __cplusplus
#define __STDC_VERSION__ 199901L
#define __STDC_LIMIT_MACROS 1
#define __STDC_CONSTANT_MACROS 1

#include <stddef.h>
#include <time.h>

#undef offsetof
#define offsetof(type, member) __builtin_offsetof(type, member)

typedef struct {
    long long ll __attribute__((__aligned__(__alignof__(long long))));
    long double ld __attribute__((__aligned__(__alignof__(long double))));
} max_align_t;

extern "C" {
void* aligned_alloc(size_t alignment, size_t size);
int at_quick_exit(void (*function)(void));
void quick_exit(int status) __attribute__((__noreturn__));
void _Exit(int status) __attribute__((__noreturn__));
int timespec_get(struct timespec* ts, int base);
}
#endif

#endif
