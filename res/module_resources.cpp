// module_resources.cpp: every resource of the program, in English (United Kingdom), put
// together into the image the platform finds its resources in.
#include "module_resources.h"

#include <windows.h>

#include "app_icon.h"
#include "popup_template.h"
#include "resource.h"
#include "resource_bytes.h"
#include "version_info.h"

constexpr WORD ResourceLanguage = 0x0809;  // English (United Kingdom)

// Resource types, as the numbers behind RT_DIALOG, RT_ICON, RT_GROUP_ICON and RT_VERSION.
constexpr WORD DialogType = 5;
constexpr WORD IconType = 3;
constexpr WORD IconGroupType = 14;
constexpr WORD VersionType = 16;

// Memory flags of a resource.
constexpr WORD MoveableResource = 0x0010;
constexpr WORD PureResource = 0x0020;
constexpr WORD DiscardableResource = 0x1000;

// Appends one resource: its header, with integer type and name, then its data.
constexpr void PutResource(ResourceBytes& Out, WORD Type, WORD Name, WORD MemoryFlags, WORD Language,
                           const ResourceBytes& Data) {
  PutDword(Out, Data.Size);
  PutDword(Out, 32);  // the header's own size, with integer type and name
  PutWord(Out, 0xFFFF);
  PutWord(Out, Type);
  PutWord(Out, 0xFFFF);
  PutWord(Out, Name);
  PutDword(Out, 0);  // data version
  PutWord(Out, MemoryFlags);
  PutWord(Out, Language);
  PutDword(Out, 0);  // version
  PutDword(Out, 0);  // characteristics
  PutBytes(Out, Data);
  AlignToDword(Out);
}

constexpr ResourceBytes SerialiseModuleResources() {
  ResourceBytes Out;
  PutResource(Out, 0, 0, 0, 0, ResourceBytes{});  // the empty entry that opens the image
  PutResource(Out, DialogType, IDD_POPUP, MoveableResource | PureResource | DiscardableResource,
              ResourceLanguage, SerialiseDialogTemplate(PopupTemplate));
  PutResource(Out, IconType, IDI_APP_IMAGE, MoveableResource | DiscardableResource, ResourceLanguage,
              SerialiseIconImage());
  PutResource(Out, IconGroupType, IDI_APP, MoveableResource | PureResource | DiscardableResource,
              ResourceLanguage, SerialiseIconGroup());
  PutResource(Out, VersionType, VS_VERSION_INFO, MoveableResource | PureResource, ResourceLanguage,
              SerialiseVersionInfo(ProgramVersion));
  return Out;
}

constexpr ResourceBytes ModuleResourceImage = SerialiseModuleResources();

extern "C" const BYTE* const ModuleResources = ModuleResourceImage.Bytes;
extern "C" const DWORD ModuleResourcesSize = ModuleResourceImage.Size;
