// frame.cpp: frame thicknesses by style, AdjustWindowRectEx, and the frame metrics.
//
// The frame is worked out from the style bits alone, with fixed metrics at 96 dots per inch:
// a thin border of 1 pixel, a dialog frame of 3, a sizing frame of 4, client and static
// edges of 2 and 1, a caption of 19 (15 for a tool window) and a menu bar of 19. A window
// with none of the frame bits (a bare WS_POPUP, say) has no frame: its client area is all of it.
#include "user/frame.h"

namespace vek::user {
namespace {

constexpr int kBorder = 1;         // WS_BORDER alone
constexpr int kDialogFrame = 3;    // WS_DLGFRAME, WS_CAPTION, WS_EX_DLGMODALFRAME
constexpr int kSizingFrame = 4;    // WS_THICKFRAME
constexpr int kClientEdge = 2;     // WS_EX_CLIENTEDGE
constexpr int kStaticEdge = 1;     // WS_EX_STATICEDGE
constexpr int kCaption = 19;       // WS_CAPTION
constexpr int kSmallCaption = 15;  // WS_CAPTION with WS_EX_TOOLWINDOW
constexpr int kMenu = 19;          // a menu bar

}  // namespace

RECT FrameInsets(DWORD style, DWORD ex_style, bool menu) {
  int edge = 0;
  if (style & WS_THICKFRAME)
    edge = kSizingFrame;
  else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
    edge = kDialogFrame;
  else if (style & WS_BORDER)
    edge = kBorder;
  if (ex_style & WS_EX_CLIENTEDGE) edge += kClientEdge;
  if (ex_style & WS_EX_STATICEDGE) edge += kStaticEdge;

  int top = edge;
  if ((style & WS_CAPTION) == WS_CAPTION) top += (ex_style & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
  if (menu) top += kMenu;
  return RECT{edge, top, edge, edge};
}

RECT ClientFromOuter(const RECT& outer, DWORD style, DWORD ex_style) {
  const RECT in = FrameInsets(style, ex_style, false);
  RECT client{outer.left + in.left, outer.top + in.top, outer.right - in.right, outer.bottom - in.bottom};
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

int FrameMetric(int index) {
  switch (index) {
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return kSizingFrame;
    case SM_CYCAPTION:
      return kCaption;
    case SM_CYSMCAPTION:
      return kSmallCaption;
    default:
      return 0;
  }
}

}  // namespace vek::user

WINBASEAPI BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect) return FALSE;
  const RECT in = vek::user::FrameInsets(dwStyle, dwExStyle, bMenu != FALSE);
  lpRect->left -= in.left;
  lpRect->top -= in.top;
  lpRect->right += in.right;
  lpRect->bottom += in.bottom;
  return TRUE;
}
