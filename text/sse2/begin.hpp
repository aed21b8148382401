// Layer text/.
// Opens the region of code built for SSE2: every function defined until
// text/sse2/end.hpp may use it, under GCC and clang alike. Every x86-64 has
// SSE2, so only a 32-bit x86 build names the target; elsewhere the region
// is empty. The one place where the target is written. Include every header
// of the standard library and of the program before it, so that none of
// their functions is built for the target by mistake. No include guard:
// each region opens anew.
#if defined(__i386__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse2")
#endif
#endif
