// resource.h: the identifiers of the program's resources, shared by the code that uses
// them and the resources themselves.
#pragma once

#define IDD_POPUP       101  // dialog: the popup
#define IDI_APP         102  // icon group: the program file's icon
#define IDI_APP_IMAGE   1    // its one image
#define VS_VERSION_INFO 1    // the version resource
