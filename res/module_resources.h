// module_resources.h: the program's resources as the platform finds them.
//
// The resources are laid out as a resource compiler writes them (a .res image): after an
// empty entry, each resource is a header (data size, header size, type, name, data
// version, memory flags, language, version, characteristics) and its data, both padded to
// 32 bits.
#pragma once

#include <windows.h>

extern "C" const BYTE* const ModuleResources;  // the image
extern "C" const DWORD ModuleResourcesSize;    // its size in bytes
