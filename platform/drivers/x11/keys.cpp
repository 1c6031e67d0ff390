// keys.cpp: X key symbols as virtual-key codes.
//
// A virtual key names a key, not a character: letters map to their capital ('A' for both
// a and A), digits to '0'..'9', keypad Enter to VK_RETURN, left and right modifiers to the
// one code of their kind. The symbol looked up is that of the unshifted key.
#include "drivers/x11/keys.h"

#include <X11/keysym.h>

#include <array>
#include <utility>

namespace vek::x11 {
namespace {

// Codes the public headers do not name, as Windows numbers them.
constexpr UINT kVkPause = 0x13, kVkCapital = 0x14, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23,
               kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
               kVkSnapshot = 0x2C, kVkInsert = 0x2D, kVkDelete = 0x2E, kVkLWin = 0x5B, kVkRWin = 0x5C,
               kVkApps = 0x5D, kVkF1 = 0x70,  // to VK_F24
    kVkNumLock = 0x90, kVkScroll = 0x91;

// Keys with a code of their own, outside the letter, digit and function-key ranges.
constexpr std::array<std::pair<KeySym, UINT>, 33> kNamedKeys{{
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_Pause, kVkPause},
    {XK_Caps_Lock, kVkCapital},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Prior, kVkPrior},
    {XK_Next, kVkNext},
    {XK_End, kVkEnd},
    {XK_Home, kVkHome},
    {XK_Left, kVkLeft},
    {XK_Up, kVkUp},
    {XK_Right, kVkRight},
    {XK_Down, kVkDown},
    {XK_Print, kVkSnapshot},
    {XK_Insert, kVkInsert},
    {XK_Delete, kVkDelete},
    {XK_Super_L, kVkLWin},
    {XK_Super_R, kVkRWin},
    {XK_Menu, kVkApps},
    {XK_Num_Lock, kVkNumLock},
    {XK_Scroll_Lock, kVkScroll},
}};

}  // namespace

UINT VirtualKeyOf(KeySym keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<UINT>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<UINT>('A' + (keysym - XK_A));
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<UINT>('0' + (keysym - XK_0));
  if (keysym >= XK_F1 && keysym <= XK_F24) return kVkF1 + static_cast<UINT>(keysym - XK_F1);
  for (const auto& [sym, vk] : kNamedKeys) {
    if (sym == keysym) return vk;
  }
  return 0;
}

}  // namespace vek::x11
