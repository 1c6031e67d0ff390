// window_list.h: messages to every top-level window, for the other parts of the layer.
#pragma once

#include <windows.h>

namespace vek::user {

// Sends `message` to every live top-level window, one after another, on the caller's thread.
void SendToTopLevelWindows(UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace vek::user
