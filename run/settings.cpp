// The settings store: the program's settings in the current user's registry.
#include <windows.h>
