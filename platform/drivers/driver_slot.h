// driver_slot.h: which driver of one kind the layer uses: the one a test installed, else
// the one the kind's module gives, the module opened on the first call (kernel/modules.h).
// Either way the driver is reached through the module boundary's C table.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "kernel/modules.h"

namespace vek::drivers {

template <class Driver, class Table>
class DriverSlot {
 public:
  using Export = const Table* (*)(std::unique_ptr<Driver>);
  using Import = std::unique_ptr<Driver> (*)(const Table*);

  // The module `file_name` with its entry point `entry`; `export_table` and `import_table`
  // are the two sides of the kind's table.
  DriverSlot(const char* file_name, const char* entry, Export export_table, Import import_table)
      : file_name_(file_name), entry_(entry), export_(export_table), import_(import_table) {}

  // The driver, nullptr when there is none; `*opened` tells whether this call opened it.
  Driver* Get(bool* opened = nullptr) {
    std::lock_guard lock(mutex_);
    const bool opening = !decided_;
    if (opening) {
      decided_ = true;
      using Open = const Table* (*)();
      auto open = reinterpret_cast<Open>(ModuleEntryPoint(file_name_, entry_));
      driver_ = import_(open ? open() : nullptr);
    }
    if (opened != nullptr) *opened = opening && driver_ != nullptr;
    return driver_.get();
  }

  // The driver if one is already open or installed, without opening the module.
  Driver* Current() {
    std::lock_guard lock(mutex_);
    return driver_.get();
  }

  // Replaces the driver; nullptr leaves none.
  void Install(std::unique_ptr<Driver> driver) {
    std::unique_ptr<Driver> through_table = import_(export_(std::move(driver)));
    std::lock_guard lock(mutex_);
    driver_ = std::move(through_table);
    decided_ = true;
  }

  // Drops the driver: the next Get opens the module again.
  void Forget() {
    std::lock_guard lock(mutex_);
    driver_.reset();
    decided_ = false;
  }

 private:
  std::mutex mutex_;                // guards the two fields below
  std::unique_ptr<Driver> driver_;  // the driver, once opened or installed
  bool decided_ = false;            // installed, or opening was tried
  const char* file_name_;
  const char* entry_;
  Export export_;
  Import import_;
};

}  // namespace vek::drivers
