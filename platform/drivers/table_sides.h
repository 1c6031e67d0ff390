// table_sides.h: what both kinds of module table (display_table.h, audio_table.h) do alike on
// each side of the boundary: the module lends a driver with its table and frees both in the
// table's close; the layer takes a table of its version or later and closes it with the
// object that works through it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace vek::drivers {

// The module's side: a table and the driver it lends, allocated and freed together; the
// table's `driver` is this record.
template <class Table, class Driver>
struct Lent {
  Table table;
  std::unique_ptr<Driver> driver;

  static Driver& Of(void* lent) { return *static_cast<Lent*>(lent)->driver; }
  static void Close(const Table* table) { delete static_cast<Lent*>(table->driver); }
  // A copy of `calls` lending `driver`, or nullptr for no driver.
  static const Table* Export(const Table& calls, std::unique_ptr<Driver> driver) {
    if (!driver) return nullptr;
    auto lent = std::make_unique<Lent>(Lent{calls, std::move(driver)});
    lent->table.driver = lent.get();
    return &lent.release()->table;
  }
};

// The layer's side: the module's record an object works through, closed with the object.
template <class Record>
class Holds {
 public:
  Holds(const Holds&) = delete;
  Holds& operator=(const Holds&) = delete;

 protected:
  explicit Holds(const Record* record) : record_(record) {}
  ~Holds() { record_->close(record_); }

  const Record* const record_;
};

// An `Imported` working through `record`, which is closed if that cannot be made.
template <class Imported, class Record>
std::unique_ptr<Imported> Adopt(const Record* record) {
  try {
    return std::make_unique<Imported>(record);
  } catch (...) {
    record->close(record);
    throw;
  }
}

// An `Imported` working through `table`; nullptr, the table closed, when it is null, of a
// version before `version` or shorter than the layer's.
template <class Imported, class Table>
std::unique_ptr<Imported> Import(const Table* table, std::uint32_t version) {
  if (table == nullptr) return nullptr;
  if (table->version < version || table->size < sizeof(Table)) {
    table->close(table);
    return nullptr;
  }
  return Adopt<Imported>(table);
}

}  // namespace vek::drivers
