// display_table.cpp: both sides of a display module's table. A module exports its driver
// through ExportDisplay; the layer wraps the table it is given through ImportDisplay. Each
// side's C++ objects stay on that side; only the table's plain records cross, and no
// exception does: a call that fails on either side gives its plain failure (no window, no
// event) instead.
#include <cstdint>
#include <memory>
#include <utility>

#include "drivers/display.h"
#include "drivers/table_sides.h"
#include "kernel/no_throw.h"

namespace vek::drivers {
namespace {

// ---- The module's side ---------------------------------------------------------------------

// The events of one dispatch, as the driver reports them, handed to the layer's record.
class EventsToTable final : public DisplayEvents {
 public:
  explicit EventsToTable(const vek_display_events& events) : events_(events) {}

  void Exposed(WindowId window) override { events_.exposed(events_.context, window); }
  void Activated(WindowId window, bool active) override {
    // The bool crosses as a 32-bit integer, since the record is plain C: true goes over as 1, and
    // the layer's callback turns it back with `active != 0`.
    events_.activated(events_.context, window, active);
  }
  void CloseRequested(WindowId window) override { events_.close_requested(events_.context, window); }
  void KeyPressed(WindowId window, UINT virtual_key, bool alt) override {
    events_.key_pressed(events_.context, window, virtual_key, alt);
  }
  void ConnectionLost() override { events_.connection_lost(events_.context); }
  // The base class gives Clicked an empty body, so without this override clicks would be dropped
  // here without a compile error, unlike the pure virtual events.
  void Clicked(WindowId window, POINT at) override { events_.clicked(events_.context, window, at); }

 private:
  // A reference, not a copy: the record stays the caller's. That is enough because the object
  // lives only inside one `dispatch` call; a driver must not keep it for later events.
  const vek_display_events& events_;
};

using Exported = Lent<vek_display_table, DisplayDriver>;

DisplayDriver& Driver(void* exported) { return Exported::Of(exported); }

// The functions that exported tables share. `driver` is null in this constant, so it is no usable
// table by itself; ExportDisplay passes it on together with the real driver. Each function wraps
// its work in NoThrow, whose first argument, where there is a result, is what the layer gets when
// the driver throws.
const vek_display_table kExportedCalls = {
    .version = VEK_DISPLAY_TABLE_VERSION,
    .size = sizeof(vek_display_table),
    .driver = nullptr,
    .close = Exported::Close,
    .screen_size = [](void* driver) { return NoThrow(SIZE{}, [&] { return Driver(driver).ScreenSize(); }); },
    .work_area = [](void* driver, RECT* area) -> std::int32_t {
      // A throw gives the same answer as a display without a work area, so only a nonzero result
      // means that `area` was filled.
      return NoThrow(false, [&] { return Driver(driver).WorkArea(area); });
    },
    .bits_per_pixel = [](void* driver) -> std::int32_t {
      return NoThrow(0, [&] { return Driver(driver).BitsPerPixel(); });
    },
    .set_palette = [](void* driver, const PALETTEENTRY* colors,
                      std::uint32_t count) { NoThrow([&] {
                                               Driver(driver).SetPalette({colors, count});
                                             }); },
    .create_window = [](void* driver, const vek_window_request* request) -> std::uint64_t {
      // 0 is the id that names no window, so a throw reaches the layer as a window that could not
      // be created.
      return NoThrow(WindowId{0}, [&] {
        return Driver(driver).CreateWindow(
            {.bounds = request->bounds, .style = request->style, .ex_style = request->ex_style});
      });
    },
    .move_window = [](void* driver, std::uint64_t window,
                      const RECT* bounds) { NoThrow([&] { Driver(driver).MoveWindow(window, *bounds); }); },
    .show_window =
        [](void* driver, std::uint64_t window, std::int32_t foreground) {
          NoThrow([&] { Driver(driver).ShowWindow(window, foreground != 0); });
        },
    .hide_window = [](void* driver,
                      std::uint64_t window) { NoThrow([&] { Driver(driver).HideWindow(window); }); },
    .present =
        [](void* driver, std::uint64_t window, const vek_surface* surface) {
          // SurfaceView copies the small record, not the pixels: its pointers still lead into the
          // layer's memory, lent for this call. A driver that needs the picture later has to copy
          // it, as Surface's constructor from a view does.
          NoThrow([&] { Driver(driver).Present(window, SurfaceView(*surface)); });
        },
    .destroy_window = [](void* driver,
                         std::uint64_t window) { NoThrow([&] { Driver(driver).DestroyWindow(window); }); },
    .event_fd = [](void* driver) -> std::int32_t {
      // -1 already means that the driver has no descriptor, whereas 0 would be a valid one.
      return NoThrow(-1, [&] { return Driver(driver).EventFd(); });
    },
    .dispatch =
        [](void* driver, const vek_display_events* events) {
          NoThrow([&] {
            // Lives on the stack for this one dispatch. Events travel back while the layer's own
            // call is still running: driver, this adapter, the layer's record, then the layer's
            // DisplayEvents.
            EventsToTable to_table(*events);
            Driver(driver).Dispatch(to_table);
          });
        },
};

// ---- The layer's side ----------------------------------------------------------------------

// The layer's events, as the module reports them through the record it is given.
vek_display_events EventsRecord(DisplayEvents& events) {
  // Static, so that the lambdas below can use it without capturing it; a lambda with a capture
  // would not convert to the record's function pointers. The cast names DisplayEvents because
  // `context` is set from a DisplayEvents pointer.
  static constexpr auto from = [](void* context) -> DisplayEvents& {
    return *static_cast<DisplayEvents*>(context);
  };
  // Each callback catches what the layer's handler throws, so the exception does not unwind
  // through the module's frames and the driver can go on to its next event.
  return {
      .size = sizeof(vek_display_events),
      .context = &events,
      .exposed = [](void* context, std::uint64_t window) { NoThrow([&] { from(context).Exposed(window); }); },
      .activated =
          [](void* context, std::uint64_t window, std::int32_t active) {
            NoThrow([&] { from(context).Activated(window, active != 0); });
          },
      .close_requested = [](void* context,
                            std::uint64_t window) { NoThrow([&] { from(context).CloseRequested(window); }); },
      .key_pressed =
          [](void* context, std::uint64_t window, std::uint32_t virtual_key, std::int32_t alt) {
            NoThrow([&] { from(context).KeyPressed(window, virtual_key, alt != 0); });
          },
      .connection_lost = [](void* context) { NoThrow([&] { from(context).ConnectionLost(); }); },
      .clicked = [](void* context, std::uint64_t window,
                    POINT at) { NoThrow([&] { from(context).Clicked(window, at); }); },
  };
}

// A driver whose every call goes through a module's table.
class ImportedDisplay final : public DisplayDriver, Holds<vek_display_table> {
 public:
  explicit ImportedDisplay(const vek_display_table* table) : Holds(table) {}

  // These calls need no NoThrow, as an exported table's functions have already replaced an
  // exception with a fallback; a driver that throws here shows up as a 0 × 0 screen.
  SIZE ScreenSize() override { return record_->screen_size(record_->driver); }
  bool WorkArea(RECT* area) override { return record_->work_area(record_->driver, area) != 0; }
  int BitsPerPixel() override { return record_->bits_per_pixel(record_->driver); }
  void SetPalette(std::span<const PALETTEENTRY> colors) override {
    // The span is taken apart into pointer and count, and the module's side rebuilds it: 256
    // colours cross as their address and 256. The colours are not copied here.
    record_->set_palette(record_->driver, colors.data(), static_cast<std::uint32_t>(colors.size()));
  }
  WindowId CreateWindow(const WindowSpec& request) override {
    const vek_window_request plain = {
        .bounds = request.bounds, .style = request.style, .ex_style = request.ex_style};
    return record_->create_window(record_->driver, &plain);
  }
  void MoveWindow(WindowId window, const RECT& bounds) override {
    record_->move_window(record_->driver, window, &bounds);
  }
  void ShowWindow(WindowId window, bool foreground) override {
    record_->show_window(record_->driver, window, foreground);
  }
  void HideWindow(WindowId window) override { record_->hide_window(record_->driver, window); }
  void Present(WindowId window, const SurfaceView& surface) override {
    // A SurfaceView is a vek_surface with only functions added, so its address serves as the plain
    // record without a conversion.
    record_->present(record_->driver, window, &surface);
  }
  void DestroyWindow(WindowId window) override { record_->destroy_window(record_->driver, window); }
  int EventFd() override { return record_->event_fd(record_->driver); }
  void Dispatch(DisplayEvents& events) override {
    // A local is enough because events come only while `dispatch` runs; the record and its pointer
    // to `events` are not valid for the module after that.
    const vek_display_events record = EventsRecord(events);
    record_->dispatch(record_->driver, &record);
  }
};

}  // namespace

const vek_display_table* ExportDisplay(std::unique_ptr<DisplayDriver> driver) {
  return Exported::Export(kExportedCalls, std::move(driver));
}

std::unique_ptr<DisplayDriver> ImportDisplay(const vek_display_table* table) {
  // The version is compared because later ones append fields: ImportedDisplay calls entries
  // without checking for them, and an older table might end before the last of them.
  return Import<ImportedDisplay>(table, VEK_DISPLAY_TABLE_VERSION);
}

}  // namespace vek::drivers
