// messages.h: taking messages out of the queue, for the message calls and the modal loop.
#pragma once

#include <windows.h>

namespace vek::user {

struct Fetch {
  HWND hwnd = nullptr;        // only messages for this window (and WM_PAINT for it); NULL: any
  UINT min = 0;               // lowest message number taken (0 and 0: all)
  UINT max = 0;               // highest message number taken
  bool remove = true;         // take the message out of the queue
  bool wait = true;           // block until a message comes
  bool stop_if_display_lost = false;  // give up waiting when the display goes away
};

// Delivers what the display reports, then finds the next message: a posted one first,
// then WM_PAINT for a window with something to repaint. False when there is none and
// waiting was not asked for or was given up.
bool FetchMessage(const Fetch& fetch, MSG* message);

}  // namespace vek::user
