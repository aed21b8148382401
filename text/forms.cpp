// Layer text/.
#include "text/forms.hpp"

#include "text/machine.hpp"

namespace sum64 {

// Defined in text/baseline/form.cpp, text/avx2/form.cpp and
// text/sse2/form.cpp.
extern const TextForm baseline_form;
#if defined(__x86_64__)
extern const TextForm avx2_form;
#elif defined(__i386__)
extern const TextForm sse2_form;
#endif

namespace {

#if defined(__x86_64__)
constinit const TextForm* const forms[] = {&baseline_form, &avx2_form};

std::size_t forms_run() noexcept { return machine_has_avx2() ? 2 : 1; }
#elif defined(__i386__)
constinit const TextForm* const forms[] = {&baseline_form, &sse2_form};

std::size_t forms_run() noexcept { return machine_has_sse2() ? 2 : 1; }
#else
constinit const TextForm* const forms[] = {&baseline_form};

std::size_t forms_run() noexcept { return 1; }
#endif

}  // namespace

std::span<const TextForm* const> available_forms() noexcept {
    // Asked once: the machine does not change while the program runs.
    static const std::size_t count = forms_run();
    return std::span(forms, count);
}

const TextForm& active_form() noexcept { return *available_forms().back(); }

bool has_utf8_fault(const unsigned char* begin, const unsigned char* end) noexcept {
    return active_form().has_utf8_fault(begin, end);
}

std::size_t walk_token_values(TokenWalk& walk, std::string_view text, bool ended, Numbers& numbers) {
    return active_form().walk_token_values(walk, text, ended, numbers);
}

}  // namespace sum64
