#include "text/forms.hpp"

#include <gtest/gtest.h>

#include "text/machine.hpp"

namespace sum64 {
namespace {

// The list that the tests, fuzzers and benchmarks hold the forms by: the
// form for every machine first, the AVX2 one (x86-64) or the SSE2 one
// (32-bit x86) wherever the machine and the build allow it, and the active
// form last.
TEST(TextForms, ListEveryFormThatTheMachineRuns) {
    const auto forms = available_forms();
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(forms.front()->name, "baseline");
#if defined(__x86_64__)
    ASSERT_EQ(forms.size(), machine_has_avx2() ? 2u : 1u);
    if (forms.size() == 2) {
        EXPECT_EQ(forms[1]->name, "avx2");
    }
#elif defined(__i386__)
    ASSERT_EQ(forms.size(), machine_has_sse2() ? 2u : 1u);
    if (forms.size() == 2) {
        EXPECT_EQ(forms[1]->name, "sse2");
    }
#else
    EXPECT_EQ(forms.size(), 1u);
#endif
    EXPECT_EQ(&active_form(), forms.back());
}

}  // namespace
}  // namespace sum64
