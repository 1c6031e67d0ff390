/* windows.h: the one header a program of this layer includes. It gathers the parts of
** the Win32 subset that the layer provides; each part lives in its own header.
*/
#ifndef VEK_WINDOWS_H
#define VEK_WINDOWS_H

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winreg.h"
#include "wingdi.h"
#include "winuser.h"

#endif
