// Layer text/.
// Opens the region of code built for AVX2, BMI and BMI2: every function
// defined until text/avx2/end.hpp is built for that target, under GCC and
// clang alike. The one place where the target is written. Include every
// header of the standard library and of the program before it, so that
// none of their functions is built for the target by mistake. No include
// guard: each region opens anew.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2")
#endif
