// Layer text/.
// Closes the region that text/sse2/begin.hpp opened.
#if defined(__i386__)
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
