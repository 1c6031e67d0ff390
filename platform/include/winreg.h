/* winreg.h: part of the layer's Win32 subset (see windows.h). */
#ifndef VEK_WINREG_H
#define VEK_WINREG_H

#include "windef.h"

#endif
