// screen.cpp: the virtual screen: windows in stacking order over a patterned background,
// and the user's actions queued as display events.
#include "drivers/memory/screen.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace vek::drivers {

// The event counter starts at 0, so the descriptor is not readable until Queue() writes to it.
// EFD_NONBLOCK lets Dispatch() read it with nothing queued and return at once instead of waiting.
MemoryScreen::MemoryScreen(const ScreenConfig& config)
    : config_(config), event_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MemoryScreen::~MemoryScreen() {
  if (event_fd_ >= 0) close(event_fd_);
}

// config_ is const, so the getters that read only it take no lock.
SIZE MemoryScreen::ScreenSize() { return SIZE{config_.width, config_.height}; }

bool MemoryScreen::WorkArea(RECT* area) {
  // With no work area, *area is left as the caller had it.
  if (!config_.work_area) return false;
  *area = *config_.work_area;
  return true;
}

int MemoryScreen::BitsPerPixel() { return config_.bits_per_pixel; }

void MemoryScreen::SetPalette(std::span<const PALETTEENTRY> colors) {
  std::lock_guard lock(mutex_);
  palette_.assign(colors.begin(), colors.end());
  ++palette_updates_;
}

std::vector<PALETTEENTRY> MemoryScreen::Palette() const {
  std::lock_guard lock(mutex_);
  return palette_;
}

int MemoryScreen::PaletteUpdates() const {
  std::lock_guard lock(mutex_);
  return palette_updates_;
}

WindowId MemoryScreen::CreateWindow(const WindowSpec& request) {
  std::lock_guard lock(mutex_);
  // Once the connection is lost, creation fails with 0. Ids count up from 1 and are not reused, so
  // 0 can stand for no window.
  if (!connected_) return 0;
  const WindowId id = next_id_++;
  Placed& placed = windows_[id];
  placed.request = request;
  placed.bounds = request.bounds;
  return id;
}

void MemoryScreen::MoveWindow(WindowId window, const RECT& bounds) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(window); it != windows_.end()) it->second.bounds = bounds;
}

void MemoryScreen::ShowWindow(WindowId window, bool foreground) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.shown = true;
  // The flag keeps an id from entering ever_shown_ twice. The list is separate from windows_ so
  // that EverShown() can still answer after DestroyWindow() has erased the entry.
  if (!it->second.ever_shown) ever_shown_.push_back(window);
  it->second.ever_shown = true;
  // Erasing before appending makes a repeated show a raise: with 1, 2, 3 on the stack, showing 1
  // gives 2, 3, 1, and no id is listed twice.
  std::erase(stack_, window);
  stack_.push_back(window);
  if (foreground) ++foreground_requests_;
  // A window manager gives the keyboard to a newly mapped window.
  Focus(window);
}

void MemoryScreen::HideWindow(WindowId window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.shown = false;
  std::erase(stack_, window);
  if (focused_ == window) Focus(0);
}

void MemoryScreen::Present(WindowId window, const SurfaceView& surface) {
  // The pixels are copied before the lock is taken, so other threads wait only for the move into
  // place.
  Surface copy(surface);
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(window); it != windows_.end()) it->second.surface = std::move(copy);
}

void MemoryScreen::DestroyWindow(WindowId window) {
  std::lock_guard lock(mutex_);
  windows_.erase(window);
  std::erase(stack_, window);
  // Unlike HideWindow(), this clears the focus without Focus(0), so no Activated event is queued
  // for a window that no longer exists.
  if (focused_ == window) focused_ = 0;
  if (last_focused_ == window) last_focused_ = 0;
}

int MemoryScreen::EventFd() { return event_fd_; }

void MemoryScreen::Dispatch(DisplayEvents& events) {
  std::deque<std::function<void(DisplayEvents&)>> pending;
  {
    std::lock_guard lock(mutex_);
    // Queue and counter are emptied under one lock, so they stay in step. After three events the
    // counter is 3, and a single read returns 3 and resets it to 0. Events queued during delivery
    // go to the fresh deque and wait for the next Dispatch().
    pending.swap(events_);
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = read(event_fd_, &count, sizeof count);
  }
  // Delivered without the lock: the layer answers with calls into the screen.
  for (auto& event : pending) event(events);
}

// The low four bits of both tones are 0, so adding at most 15 never carries into the other digits.
// At (8, 0) the tile sum is 1, which is odd, so the dark tone plus 24 & 15 = 8 gives 0x00204058.
std::uint32_t MemoryScreen::Background(int x, int y) {
  // Tiles of 8 pixels in two dark teal tones, varied a little by position.
  const bool dark = ((x >> 3) + (y >> 3)) & 1;
  const std::uint32_t base = dark ? 0x00204050u : 0x00306070u;
  return base + static_cast<std::uint32_t>((x * 3 + y * 5) & 0x0F);
}

std::uint32_t MemoryScreen::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= config_.width || y >= config_.height) return 0;
  std::lock_guard lock(mutex_);
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    // at() finds every id on the stack, because ShowWindow() pushes only live windows and
    // DestroyWindow() erases from both containers.
    const Placed& w = windows_.at(*it);
    const int sx = x - w.bounds.left;
    const int sy = y - w.bounds.top;
    if (sx < 0 || sy < 0 || sx >= w.surface.width || sy >= w.surface.height) continue;
    // A surface can be larger than the window after a move shrinks the bounds. With a surface 100
    // wide and bounds 80 wide, column 90 is skipped and whatever lies beneath shows.
    if (sx >= w.bounds.right - w.bounds.left || sy >= w.bounds.bottom - w.bounds.top) continue;
    const std::size_t i = static_cast<std::size_t>(sy) * static_cast<std::size_t>(w.surface.width) +
                          static_cast<std::size_t>(sx);
    if (w.surface.Drawn(i)) return w.surface.pixels[i];
  }
  return Background(x, y);
}

std::size_t MemoryScreen::LiveWindows() const {
  std::lock_guard lock(mutex_);
  return windows_.size();
}

std::vector<WindowId> MemoryScreen::ShownWindows() const {
  std::lock_guard lock(mutex_);
  return stack_;
}

bool MemoryScreen::IsShown(WindowId window) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.shown;
}

RECT MemoryScreen::Bounds(WindowId window) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? RECT{} : it->second.bounds;
}

WindowSpec MemoryScreen::Request(WindowId window) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? WindowSpec{} : it->second.request;
}

WindowId MemoryScreen::Focused() const {
  std::lock_guard lock(mutex_);
  return focused_;
}

bool MemoryScreen::EverShown(WindowId window) const {
  std::lock_guard lock(mutex_);
  return std::find(ever_shown_.begin(), ever_shown_.end(), window) != ever_shown_.end();
}

int MemoryScreen::ForegroundRequests() const {
  std::lock_guard lock(mutex_);
  return foreground_requests_;
}

void MemoryScreen::ActivateOtherApplication() {
  std::lock_guard lock(mutex_);
  // Without this check, a second call in a row would overwrite last_focused_ with 0 and leave
  // ReturnToApplication() nothing to restore.
  if (focused_ == 0) return;
  last_focused_ = focused_;
  Focus(0);
}

void MemoryScreen::ReturnToApplication() {
  std::lock_guard lock(mutex_);
  // count() comes first because operator[] would insert an empty window for an unknown id. A
  // window hidden in the meantime does not get the focus back.
  if (last_focused_ != 0 && windows_.count(last_focused_) && windows_[last_focused_].shown)
    Focus(last_focused_);
}

void MemoryScreen::PressKey(UINT virtual_key, bool alt) {
  std::lock_guard lock(mutex_);
  if (focused_ == 0) return;
  // The target is fixed at the moment of the press, so the key still goes to this window if the
  // focus moves before Dispatch() runs.
  const WindowId to = focused_;
  Queue([to, virtual_key, alt](DisplayEvents& e) { e.KeyPressed(to, virtual_key, alt); });
}

void MemoryScreen::RequestClose(WindowId window) {
  std::lock_guard lock(mutex_);
  Queue([window](DisplayEvents& e) { e.CloseRequested(window); });
}

void MemoryScreen::Click(int x, int y) {
  std::lock_guard lock(mutex_);
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    const Placed& w = windows_.at(*it);
    // For a window at left 100, top 50, a click at screen point (110, 70) becomes (10, 20), which
    // is what the Clicked event carries.
    const POINT at{x - w.bounds.left, y - w.bounds.top};
    if (at.x < 0 || at.y < 0 || at.x >= w.surface.width || at.y >= w.surface.height) continue;
    // As with a shaped window, a click where the window drew nothing falls through.
    if (!w.surface.Drawn(static_cast<std::size_t>(at.y) * static_cast<std::size_t>(w.surface.width) +
                         static_cast<std::size_t>(at.x)))
      continue;
    const WindowId id = *it;
    focused_ = id;  // the click itself tells the layer about the activation
    Queue([id, at](DisplayEvents& e) { e.Clicked(id, at); });
    return;
  }
}

void MemoryScreen::Expose(WindowId window) {
  std::lock_guard lock(mutex_);
  Queue([window](DisplayEvents& e) { e.Exposed(window); });
}

void MemoryScreen::LoseConnection() {
  std::lock_guard lock(mutex_);
  // Existing windows stay as they are; only CreateWindow() looks at this flag, and nothing sets it
  // back to true.
  connected_ = false;
  Queue([](DisplayEvents& e) { e.ConnectionLost(); });
}

// The caller's lock makes the append and the counter write one step as seen by Dispatch().
void MemoryScreen::Queue(std::function<void(DisplayEvents&)> event) {
  events_.push_back(std::move(event));
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(event_fd_, &one, sizeof one);
}

void MemoryScreen::Focus(WindowId window) {
  // Focusing the same window again queues nothing, so repeated ShowWindow() calls do not repeat
  // Activated. A change from 1 to 2 queues the loss for 1 first, then the gain for 2.
  if (focused_ == window) return;
  if (focused_ != 0) {
    const WindowId lost = focused_;
    Queue([lost](DisplayEvents& e) { e.Activated(lost, false); });
  }
  focused_ = window;
  if (window != 0) Queue([window](DisplayEvents& e) { e.Activated(window, true); });
}

}  // namespace vek::drivers

namespace vek::testing {

drivers::MemoryScreen& InstallMemoryScreen(const drivers::ScreenConfig& config) {
  auto screen = std::make_unique<drivers::MemoryScreen>(config);
  // The reference is taken before ownership moves away; moving the unique_ptr leaves the screen at
  // the same address.
  drivers::MemoryScreen& installed = *screen;
  drivers::InstallDisplay(std::move(screen));
  return installed;
}

}  // namespace vek::testing
