// messages.h: taking messages out of the queue, for the message calls and the modal loop.
#pragma once

#include <windows.h>

namespace vek::user {

struct Fetch {
  bool wait = true;                   // block until a message comes
  bool stop_if_display_lost = false;  // give up waiting when the display goes away
};

// Delivers what the display reports, then takes the next message: a posted one first,
// then WM_PAINT for a window with something to repaint. False when there is none and
// waiting was not asked for or was given up.
bool FetchMessage(const Fetch& fetch, MSG* message);

}  // namespace vek::user
