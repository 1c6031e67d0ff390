// window_list.cpp: messages to every top-level window (no windows exist yet).
#include "user/window_list.h"

namespace vek::user {

void SendToTopLevelWindows(UINT, WPARAM, LPARAM) {}

}  // namespace vek::user
