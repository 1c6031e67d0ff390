// system_palette.cpp: the system palette and the realization of logical palettes.
#include "gdi/system_palette.h"

#include <limits>

#include "drivers/display.h"

namespace vek::gdi {
namespace {

struct SystemEntry {
  PALETTEENTRY color{};      // what the display shows for this index
  bool fixed = false;        // a static colour, never taken
  std::uintptr_t owner = 0;  // the palette holding it, 0 when free
};

struct SystemPalette {
  int bits = 0;                      // the depth it was built for
  std::vector<SystemEntry> entries;  // 2^bits of them
};

constexpr PALETTEENTRY kStatic[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

constexpr PALETTEENTRY kVga[16] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
};

bool SameColor(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

void Build(SystemPalette& system, int bits) {
  system.bits = bits;
  system.entries.clear();
  if (bits == 8) {
    system.entries.resize(256);
    for (int i = 0; i < 10; ++i) system.entries[i] = {kStatic[i], true, 0};
    for (int i = 0; i < 10; ++i) system.entries[246 + i] = {kStatic[10 + i], true, 0};
    for (int i = 10; i < 246; ++i) system.entries[i] = {PALETTEENTRY{0, 0, 0, 0}, false, 0};
  } else if (bits == 4) {
    for (const auto& c : kVga) system.entries.push_back({c, true, 0});
  }
  Palettes().ForEach([](std::uintptr_t, Palette& p) { p.mapping.assign(p.entries.size(), -1); });
}

// Gives the display the system palette's colours (on palette displays only).
void Tell(const SystemPalette& system) {
  if (system.entries.empty()) return;
  drivers::DisplayDriver* display = drivers::Display();
  if (!display) return;
  std::vector<PALETTEENTRY> colors;
  colors.reserve(system.entries.size());
  for (const auto& e : system.entries) colors.push_back(e.color);
  display->SetPalette(colors);
}

// The system palette for the present depth, rebuilt (and given to the display) when the
// depth changed.
SystemPalette& Current() {
  static SystemPalette system;
  const int bits = DisplayBits();
  if (system.bits != bits) {
    Build(system, bits);
    Tell(system);
  }
  return system;
}

int Nearest(const SystemPalette& system, const PALETTEENTRY& c) {
  int best = 0;
  int best_distance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < system.entries.size(); ++i) {
    const SystemEntry& e = system.entries[i];
    if (!e.fixed && e.owner == 0) continue;
    const int dr = e.color.peRed - c.peRed, dg = e.color.peGreen - c.peGreen, db = e.color.peBlue - c.peBlue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) best = static_cast<int>(i), best_distance = distance;
  }
  return best;
}

}  // namespace

UINT RealizeInSystemPalette(std::uintptr_t id, Palette& palette, bool foreground, bool* system_changed) {
  SystemPalette& system = Current();
  *system_changed = false;
  if (system.entries.empty()) return 0;
  if (foreground) {
    for (auto& e : system.entries) {
      if (!e.fixed) e.owner = 0;
    }
  }
  auto find = [&](auto&& usable) {
    for (std::size_t j = 0; j < system.entries.size(); ++j) {
      if (usable(system.entries[j])) return static_cast<int>(j);
    }
    return -1;
  };
  auto take = [&](int index) {
    if (!system.entries[index].fixed) system.entries[index].owner = id;
  };
  // First every colour that is already shown: a static one, one held for this palette or,
  // in the background, for any palette, or one left in a free entry. Only then are the
  // other colours written into free entries, so no kept colour is overwritten.
  std::vector<int> mapping(palette.entries.size(), -1);
  for (std::size_t i = 0; i < palette.entries.size(); ++i) {
    const PALETTEENTRY& want = palette.entries[i];
    int index = find([&](const SystemEntry& e) {
      return (e.fixed || e.owner == id || (!foreground && e.owner != 0)) && SameColor(e.color, want);
    });
    if (index < 0)
      index =
          find([&](const SystemEntry& e) { return !e.fixed && e.owner == 0 && SameColor(e.color, want); });
    if (index >= 0) take(index), mapping[i] = index;
  }
  for (std::size_t i = 0; i < palette.entries.size(); ++i) {
    if (mapping[i] >= 0) continue;
    const PALETTEENTRY& want = palette.entries[i];
    int index = find([&](const SystemEntry& e) { return e.owner == id && SameColor(e.color, want); });
    if (index < 0) {
      index = find([](const SystemEntry& e) { return !e.fixed && e.owner == 0; });
      if (index >= 0) {
        system.entries[index].color = PALETTEENTRY{want.peRed, want.peGreen, want.peBlue, 0};
        take(index);
        *system_changed = true;
      }
    }
    mapping[i] = index >= 0 ? index : Nearest(system, want);
  }
  UINT changed = 0;
  for (std::size_t i = 0; i < mapping.size(); ++i) {
    if (i >= palette.mapping.size() || palette.mapping[i] != mapping[i]) ++changed;
  }
  palette.mapping = std::move(mapping);
  if (*system_changed) Tell(system);
  return changed;
}

void ReleaseSystemEntries(std::uintptr_t id) {
  for (auto& e : Current().entries) {
    if (e.owner == id) e.owner = 0;
  }
}

std::vector<PALETTEENTRY> SystemPaletteColors() {
  std::vector<PALETTEENTRY> colors;
  for (const auto& e : Current().entries) colors.push_back(e.color);
  return colors;
}

std::vector<PALETTEENTRY> StaticColors() { return {std::begin(kStatic), std::end(kStatic)}; }

void ResetSystemPaletteState() {
  SystemPalette& system = Current();
  Build(system, system.bits);
  Tell(system);
}

void PublishSystemPalette() { Tell(Current()); }

}  // namespace vek::gdi
