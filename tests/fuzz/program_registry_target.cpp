// program_registry_target.cpp: a whole run of WinMain, on the virtual screen with no sound
// device, over a hive whose every value the program reads (State, Day, NoDays, Low, High,
// and Picture and Sound of a few entries) holds any type and any bytes, or is missing, with
// any of its keys missing, at any time. The run returns 0, closes every key it opened and
// changes nothing in the hive but Day, which it leaves or sets to today's day of the month.
//
// The input, read in order (what is missing reads as zero):
//   U32, U32  the clock (a FILETIME count, low half first)
//   U8   the keys made even when they hold no value: bit 0 the product key, 1 the program
//        key, 2 LastDate
//   then one slot for each of State, Day, NoDays, Low, High, then U8 entries (0 to 3),
//   each an entry name and a slot for its Picture and one for its Sound.
//   A slot: U8 kind (0: missing; bit 7: a type of any number, else one of the defined
//   types), the type, U16 length (up to 4100), the bytes.
//   An entry name: U8 n, the number n - 8 when n < 250, else an I32.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "check.h"
#include "drivers/memory/screen.h"
#include "drivers/memory/sound.h"
#include "kernel/byte_reader.h"
#include "hive_dump.h"
#include "kernel/testing.h"
#include "registry/testing.h"
#include "run/settings.h"

namespace vek::testing {
namespace {

constexpr const char* kProduct = "Software\\Torvelin\\Quillory";
constexpr const char* kProgram = "Software\\Torvelin\\Quillory\\Vek";
constexpr const char* kLastDate = "Software\\Torvelin\\Quillory\\Vek\\LastDate";
constexpr const char* kProgramFull = "HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek";

void StoreSlot(vek::ByteReader& in, const std::string& key, const char* name) {
  const std::uint8_t kind = in.U8();
  if (kind == 0) return;
  const DWORD type = (kind & 0x80) ? in.U32() : in.U8() % 12;
  const std::size_t length = std::min<std::size_t>(in.U16() % 4101, in.remaining());
  const std::span<const std::uint8_t> bytes = in.Bytes(length);
  Require(vek::testing::SetValue(key, name, type, bytes) == ERROR_SUCCESS, "the value is stored");
}

// The hive without Day, and Day apart.
std::optional<vekreg::DumpedValue> TakeDay(std::vector<vekreg::DumpedKey>& keys) {
  for (vekreg::DumpedKey& key : keys) {
    if (key.path != kProgramFull) continue;
    for (auto value = key.values.begin(); value != key.values.end(); ++value) {
      if (strcasecmp(value->name.c_str(), "Day") != 0) continue;
      vekreg::DumpedValue day = *value;
      key.values.erase(value);
      return day;
    }
  }
  return std::nullopt;
}

}  // namespace
}  // namespace vek::testing

using vek::testing::kLastDate;
using vek::testing::kProduct;
using vek::testing::kProgram;
using vek::testing::Require;
using vek::testing::StoreSlot;
using vek::testing::TakeDay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One screen for the whole process, no sound device: a run that reaches the popup ends
  // it during its set-up, before anything is shown.
  static const bool devices = [] {
    vek::testing::InstallMemoryScreen();
    vek::testing::InstallSoundCard(false);
    return true;
  }();
  (void)devices;

  vek::testing::TempHive hive;
  vek::ByteReader in({data, size});
  const std::uint64_t clock_low = in.U32();
  const std::uint64_t clock_high = in.U32();
  vek::testing::SetClock(clock_high << 32 | clock_low);
  const std::uint8_t keys = in.U8();
  if (keys & 1) vek::testing::MakeKey(kProduct);
  if (keys & 2) vek::testing::MakeKey(kProgram);
  if (keys & 4) vek::testing::MakeKey(kLastDate);
  StoreSlot(in, kProduct, "State");
  StoreSlot(in, kProgram, "Day");
  StoreSlot(in, kProgram, "NoDays");
  StoreSlot(in, kLastDate, "Low");
  StoreSlot(in, kLastDate, "High");
  for (int entries = in.U8() % 4; entries > 0; --entries) {
    const std::uint8_t n = in.U8();
    const std::string key = std::string(kProgram) + "\\" + std::to_string(n < 250 ? n - 8 : in.I32());
    StoreSlot(in, key, "Picture");
    StoreSlot(in, key, "Sound");
  }

  std::memset(PicturePath, 0, sizeof PicturePath);
  std::memset(SoundPath, 0, sizeof SoundPath);
  DayCount = 0;
  StartDate = FILETIME{};
  std::vector<vekreg::DumpedKey> before = vek::testing::DumpHive();

  char no_arguments[] = "";
  Require(WinMain(GetModuleHandleA(nullptr), nullptr, no_arguments, SW_SHOWDEFAULT) == 0,
          "the run returns 0");

  Require(vek::testing::LiveKeys() == 0, "every key closed");
  std::vector<vekreg::DumpedKey> after = vek::testing::DumpHive();
  const std::optional<vekreg::DumpedValue> day_before = TakeDay(before);
  const std::optional<vekreg::DumpedValue> day_after = TakeDay(after);
  Require(vek::testing::SameKeys(before, after), "nothing written but Day");
  if (day_after && !(day_before && vek::testing::SameValues({*day_before}, {*day_after}))) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const DWORD today = now.wDay;
    Require(day_after->type == REG_DWORD && day_after->data.size() == 4 &&
                std::memcmp(day_after->data.data(), &today, 4) == 0,
            "Day set to today's day of the month");
  }
  Require(!day_before || day_after, "Day never removed");
  return 0;
}
