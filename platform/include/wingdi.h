/* wingdi.h: part of the layer's Win32 subset (see windows.h). */
#ifndef VEK_WINGDI_H
#define VEK_WINGDI_H

#include "windef.h"

#endif
