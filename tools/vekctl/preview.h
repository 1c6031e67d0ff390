// preview.h: vekctl preview: one entry shown now through vek's own popup and sound.
#pragma once

#include <optional>

namespace vekctl {

// Shows entry `number` (nothing: the one chosen for today) and returns when its sound has
// ended. 0 when it was shown, 1 when it could not be.
int Preview(std::optional<int> number);

}  // namespace vekctl
