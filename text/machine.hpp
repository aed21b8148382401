// What the machine that runs the program offers beyond the x86-64 baseline,
// for the hot loops that are built a second time to use it.
#pragma once

namespace sum64 {

#if defined(__x86_64__)
// AVX2, BMI and BMI2, which the second builds use. The compiler's test of
// AVX2 includes the system's keeping of the 32-byte registers.
inline bool machine_has_avx2() noexcept {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
#endif

}  // namespace sum64
