// test_display.h: a display of a chosen depth for the GDI tests. It only names windows and
// says how deep it is; what windows draw stays on their surfaces, where the tests read it.
#pragma once

#include <memory>

#include "drivers/display.h"
#include "gdi/testing.h"

namespace gdi_test {

class DepthDisplay : public vek::drivers::DisplayDriver {
 public:
  explicit DepthDisplay(int bits) : bits_(bits) {}
  SIZE ScreenSize() override { return SIZE{1024, 768}; }
  bool WorkArea(RECT* area) override {
    *area = RECT{0, 0, 1024, 768};
    return true;
  }
  int BitsPerPixel() override { return bits_; }
  vek::drivers::WindowId CreateWindow(const vek::drivers::WindowSpec&) override { return ++last_; }
  void MoveWindow(vek::drivers::WindowId, const RECT&) override {}
  void ShowWindow(vek::drivers::WindowId, bool) override {}
  void HideWindow(vek::drivers::WindowId) override {}
  void Present(vek::drivers::WindowId, const vek::drivers::Surface&) override {}
  void DestroyWindow(vek::drivers::WindowId) override {}
  int EventFd() override { return -1; }
  void Dispatch(vek::drivers::DisplayEvents&) override {}

 private:
  int bits_;                           // what BitsPerPixel reports
  vek::drivers::WindowId last_ = 0;    // the last window name given
};

// Installs a display of `bits` per pixel with a fresh system palette.
inline void UseDisplayDepth(int bits) {
  vek::drivers::InstallDisplay(std::make_unique<DepthDisplay>(bits));
  vek::testing::ResetSystemPalette();
}

}  // namespace gdi_test
