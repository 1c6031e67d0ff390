/* winbase.h: part of the layer's Win32 subset (see windows.h). */
#ifndef VEK_WINBASE_H
#define VEK_WINBASE_H

#include "windef.h"

#endif
