// resources.h: the module's resources, for the parts of the layer and the tests that look
// past FindResourceA.
//
// The program supplies its resources as one image in the layout a resource compiler
// writes (a .res file): a sequence of entries, each a header (data size, header size, type,
// name, data version, memory flags, language, version, characteristics) and the data, both
// padded to 32 bits. The first entry is an empty one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vek::kernel {

// One resource of an image. Types and names given as text are kept as 0, which no lookup
// by integer identifier matches.
struct Resource {
  std::uint16_t type = 0;              // integer type (RT_*), or 0 for a named type
  std::uint16_t name = 0;              // integer identifier, or 0 for a named resource
  std::uint16_t language = 0;          // language identifier
  std::span<const std::uint8_t> data;  // the resource's bytes, within the image
};

// The resources of an image; nothing when the image is malformed (an entry that runs past
// the end, a header shorter than its fields, text that does not end).
std::optional<std::vector<Resource>> ParseResourceImage(std::span<const std::uint8_t> image);

// The module's resource of this type, identifier and language (FindResourceA with a
// language), or NULL.
HRSRC FindResourceInLanguage(HMODULE module, LPCSTR name, LPCSTR type, WORD language);

}  // namespace vek::kernel
