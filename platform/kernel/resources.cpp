// resources.cpp: the module's resources (FindResourceA, LoadResource, LockResource,
// SizeofResource) over the resource image the program links in.
//
// The image is found through two symbols that the program defines and the layer refers to
// only weakly, so a tool without resources links too and simply has none. It is parsed once,
// on first use; each resource then has a resource handle (HRSRC) and a data handle
// (HGLOBAL) for the life of the process.
#include "kernel/resources.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "kernel/byte_reader.h"
#include "kernel/handles.h"
#include "kernel/no_throw.h"

extern "C" {
extern const BYTE* const ModuleResources __attribute__((weak));
extern const DWORD ModuleResourcesSize __attribute__((weak));
}

namespace vek::kernel {
namespace {

constexpr std::uint16_t kOrdinalMark = 0xFFFF;  // a type or name that is a number follows
constexpr std::uint32_t kFixedHeaderTail = 16;  // data version to characteristics

// Reads a type or a name: an integer identifier, or UTF-16 text (kept as 0).
std::optional<std::uint16_t> ReadIdentifier(ByteReader& reader) {
  const std::uint16_t first = reader.U16();
  if (first == kOrdinalMark) return reader.U16();
  std::uint16_t c = first;
  while (c != 0 && reader.ok()) c = reader.U16();
  if (!reader.ok()) return std::nullopt;
  return std::uint16_t{0};
}

std::size_t AlignUp4(std::size_t value) { return (value + 3) & ~std::size_t{3}; }

// A resource's two handles refer to it here.
struct ResourceRef {
  const Resource* resource = nullptr;  // within the module's table
};

struct ModuleTable {
  std::vector<Resource> resources;          // in image order, never changed once filled
  std::vector<std::uintptr_t> info_values;  // the HRSRC of each resource
  std::vector<std::uintptr_t> data_values;  // the HGLOBAL of each resource
  HandleTable<ResourceRef> infos;           // HRSRC -> resource
  HandleTable<ResourceRef> loaded;          // HGLOBAL -> resource
};

void Fill(ModuleTable& table) {
  if (&ModuleResources == nullptr || &ModuleResourcesSize == nullptr) return;
  auto parsed = ParseResourceImage({ModuleResources, ModuleResourcesSize});
  if (!parsed) return;
  table.resources = std::move(*parsed);
  for (const Resource& resource : table.resources) {
    table.info_values.push_back(table.infos.Add(std::make_unique<ResourceRef>(ResourceRef{&resource})));
    table.data_values.push_back(table.loaded.Add(std::make_unique<ResourceRef>(ResourceRef{&resource})));
  }
}

const ModuleTable& Module() {
  static ModuleTable table;
  static const bool filled = (Fill(table), true);
  (void)filled;
  return table;
}

bool IsThisModule(HMODULE module) { return module == nullptr || module == GetModuleHandleA(nullptr); }

// The integer identifier behind a MAKEINTRESOURCE value; names have none.
std::optional<std::uint16_t> IntegerIdentifier(LPCSTR id) {
  if (!IS_INTRESOURCE(id) || id == nullptr) return std::nullopt;
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(id));
}

// The index of the first resource of this type and name accepted by `language_fits`.
template <class Fits>
std::optional<std::size_t> FindIndex(const ModuleTable& table, LPCSTR name, LPCSTR type, Fits language_fits) {
  const auto type_id = IntegerIdentifier(type);
  const auto name_id = IntegerIdentifier(name);
  if (!type_id || !name_id) return std::nullopt;
  for (std::size_t i = 0; i < table.resources.size(); ++i) {
    const Resource& r = table.resources[i];
    if (r.type == *type_id && r.name == *name_id && language_fits(r.language)) return i;
  }
  return std::nullopt;
}

HRSRC InfoHandle(const ModuleTable& table, std::optional<std::size_t> index) {
  return index ? ToHandle<HRSRC>(table.info_values[*index]) : nullptr;
}

// The resource behind a handle of FindResourceA, or nullptr.
const Resource* FoundResource(HMODULE module, HRSRC info) {
  if (!IsThisModule(module)) return nullptr;
  const ResourceRef* ref = Module().infos.Find(info);
  return ref ? ref->resource : nullptr;
}

}  // namespace

std::optional<std::vector<Resource>> ParseResourceImage(std::span<const std::uint8_t> image) {
  std::vector<Resource> resources;
  ByteReader reader(image);
  while (reader.remaining() > 0) {
    const std::size_t start = reader.position();
    const std::uint32_t data_size = reader.U32();
    const std::uint32_t header_size = reader.U32();
    const auto type = ReadIdentifier(reader);
    const auto name = ReadIdentifier(reader);
    if (!reader.ok() || !type || !name) return std::nullopt;
    reader.Seek(AlignUp4(reader.position()));
    if (!reader.ok() || header_size != reader.position() - start + kFixedHeaderTail) {
      return std::nullopt;
    }
    reader.Skip(6);  // data version, memory flags
    const std::uint16_t language = reader.U16();
    reader.Skip(8);  // version, characteristics
    const auto data = reader.Bytes(data_size);
    if (!reader.ok()) return std::nullopt;
    reader.Seek(std::min(AlignUp4(reader.position()), image.size()));
    // The empty entry that opens an image is no resource.
    if (data_size == 0 && *type == 0 && *name == 0) continue;
    resources.push_back({*type, *name, language, data});
  }
  return resources;
}

HRSRC FindResourceInLanguage(HMODULE module, LPCSTR name, LPCSTR type, WORD language) {
  if (!IsThisModule(module)) return nullptr;
  const ModuleTable& table = Module();
  return InfoHandle(table,
                    FindIndex(table, name, type, [language](std::uint16_t l) { return l == language; }));
}

}  // namespace vek::kernel

// A language-neutral resource is taken first; otherwise the first of the type and name in
// the image, whatever its language (the program has each resource in one language).
WINBASEAPI HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  return vek::NoThrow<HRSRC>(nullptr, [&]() -> HRSRC {
    using namespace vek::kernel;
    if (!IsThisModule(hModule)) return nullptr;
    const ModuleTable& table = Module();
    auto index = FindIndex(table, lpName, lpType, [](std::uint16_t l) { return l == 0; });
    if (!index) index = FindIndex(table, lpName, lpType, [](std::uint16_t) { return true; });
    return InfoHandle(table, index);
  });
}

WINBASEAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  return vek::NoThrow<HGLOBAL>(nullptr, [&]() -> HGLOBAL {
    using namespace vek::kernel;
    const Resource* resource = FoundResource(hModule, hResInfo);
    if (resource == nullptr) return nullptr;
    const ModuleTable& table = Module();
    const std::size_t index = resource - table.resources.data();
    return vek::ToHandle<HGLOBAL>(table.data_values[index]);
  });
}

WINBASEAPI LPVOID WINAPI LockResource(HGLOBAL hResData) {
  return vek::NoThrow<LPVOID>(nullptr, [&]() -> LPVOID {
    const vek::kernel::ResourceRef* ref = vek::kernel::Module().loaded.Find(hResData);
    if (ref == nullptr) return nullptr;
    return const_cast<std::uint8_t*>(ref->resource->data.data());
  });
}

WINBASEAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  return vek::NoThrow<DWORD>(0, [&]() -> DWORD {
    const vek::kernel::Resource* resource = vek::kernel::FoundResource(hModule, hResInfo);
    return resource ? static_cast<DWORD>(resource->data.size()) : 0;
  });
}
