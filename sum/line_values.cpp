// Layer sum/.
#include "sum/line_values.hpp"

namespace sum64 {

std::size_t LineValues::take(std::string_view appended, bool ended) {
    return walk_token_values(walk_, appended, ended, numbers_);
}

}  // namespace sum64
