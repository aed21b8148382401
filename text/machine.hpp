// Layer text/.
// What the machine that runs the program offers beyond the baseline of its
// architecture, for the hot loops that are built a second time to use it.
#pragma once

namespace sum64 {

// The build option of that name: the forms for every machine run on every
// machine, so that the tests of a build hold them where AVX2 or SSE2 is
// there too.
inline constexpr bool baseline_forms_only = SUM64_BASELINE_FORMS;

#if defined(__x86_64__)
// AVX2, BMI and BMI2, which the second builds use. The compiler's test of
// AVX2 includes the system's keeping of the 32-byte registers.
inline bool machine_has_avx2() noexcept {
    if constexpr (baseline_forms_only) return false;
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
#elif defined(__i386__)
// SSE2, which the baseline of 32-bit x86 does not promise.
inline bool machine_has_sse2() noexcept {
    if constexpr (baseline_forms_only) return false;
    return __builtin_cpu_supports("sse2");
}
#endif

}  // namespace sum64
