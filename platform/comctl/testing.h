// testing.h: what tests can see of the common controls.
#pragma once

#include <cstddef>

namespace vek::testing {

// Image lists created and not yet destroyed.
std::size_t LiveImageLists();

}  // namespace vek::testing
