/* winuser.h: part of the layer's Win32 subset (see windows.h). */
#ifndef VEK_WINUSER_H
#define VEK_WINUSER_H

#include "windef.h"

#endif
