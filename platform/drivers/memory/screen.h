// screen.h: the virtual screen, a display driver for tests.
//
// A screen of a size, work area (or none) and depth that the test chooses, with a
// background of its own. Shown windows lie on it in stacking order and cover it only with
// the pixels they drew, so elsewhere the background (or a window beneath) shows. The test
// reads what the screen shows and plays the user: it activates another application and
// comes back, presses keys, clicks, asks a window to close, or drops the connection.
// Everything here is safe to call from any thread; what the user does reaches the layer
// when its message loop next looks at the display.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "drivers/display.h"

namespace vek::drivers {

struct ScreenConfig {
  int width = 1024;                 // pixels
  int height = 768;                 // pixels
  std::optional<RECT> work_area{};  // none: the display has no work area to give
  int bits_per_pixel = 32;          // what the display reports
};

class MemoryScreen final : public DisplayDriver {
 public:
  explicit MemoryScreen(const ScreenConfig& config);
  ~MemoryScreen() override;

  // ---- The display, as the layer sees it.
  SIZE ScreenSize() override;
  bool WorkArea(RECT* area) override;
  int BitsPerPixel() override;
  void SetPalette(std::span<const PALETTEENTRY> colors) override;
  WindowId CreateWindow(const WindowSpec& request) override;
  void MoveWindow(WindowId window, const RECT& bounds) override;
  void ShowWindow(WindowId window, bool foreground) override;
  void HideWindow(WindowId window) override;
  void Present(WindowId window, const SurfaceView& surface) override;
  void DestroyWindow(WindowId window) override;
  int EventFd() override;
  void Dispatch(DisplayEvents& events) override;

  // ---- The test's side.
  // The background's colour at (x, y): a pattern that no picture is likely to draw.
  static std::uint32_t Background(int x, int y);
  // What the screen shows at (x, y), 0x00RRGGBB; 0 outside the screen.
  std::uint32_t Pixel(int x, int y) const;

  std::size_t LiveWindows() const;             // created and not yet destroyed
  std::vector<WindowId> ShownWindows() const;  // bottom first
  bool IsShown(WindowId window) const;
  RECT Bounds(WindowId window) const;         // outer rectangle; empty when unknown
  WindowSpec Request(WindowId window) const;  // as created
  WindowId Focused() const;                   // the window with the keyboard, or 0
  bool EverShown(WindowId window) const;      // shown at least once (destroyed ones too)
  int ForegroundRequests() const;             // ShowWindow calls that asked for the foreground
  std::vector<PALETTEENTRY> Palette() const;  // the system palette last given; empty: none
  int PaletteUpdates() const;                 // how often it was given

  // The user. Keys go to the focused window; nothing happens when none has the focus.
  void ActivateOtherApplication();  // the focused window loses the focus
  void ReturnToApplication();       // the window that last had the focus gets it back
  void PressKey(UINT virtual_key, bool alt = false);
  void RequestClose(WindowId window);
  void Click(int x, int y);  // on the top-most window drawn there, if any
  void Expose(WindowId window);
  void LoseConnection();

 private:
  struct Placed {
    WindowSpec request;       // as created
    RECT bounds{};            // outer rectangle, screen coordinates
    bool shown = false;       // mapped
    bool ever_shown = false;  // mapped at least once
    Surface surface;          // the last surface presented
  };
  void Queue(std::function<void(DisplayEvents&)> event);  // with mutex_ held
  void Focus(WindowId window);                            // with mutex_ held

  const ScreenConfig config_;                               // as the test set it
  mutable std::mutex mutex_;                                // guards everything below
  std::map<WindowId, Placed> windows_;                      // live windows by id
  std::vector<WindowId> stack_;                             // shown windows, bottom first
  std::vector<WindowId> ever_shown_;                        // every window ever shown
  WindowId next_id_ = 1;                                    // the id the next window gets
  WindowId focused_ = 0;                                    // has the keyboard
  WindowId last_focused_ = 0;                               // had it before another application
  int foreground_requests_ = 0;                             // see ForegroundRequests()
  std::vector<PALETTEENTRY> palette_;                       // see Palette()
  int palette_updates_ = 0;                                 // see PaletteUpdates()
  bool connected_ = true;                                   // LoseConnection() not yet called
  std::deque<std::function<void(DisplayEvents&)>> events_;  // for the next Dispatch()
  int event_fd_ = -1;                                       // readable while events_ is not empty
};

}  // namespace vek::drivers

namespace vek::testing {

// Makes a virtual screen the layer's display and returns it; it lives until the next
// install. Install before any window is made, and destroy the windows before the next one.
drivers::MemoryScreen& InstallMemoryScreen(const drivers::ScreenConfig& config = {});

}  // namespace vek::testing
