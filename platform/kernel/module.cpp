// module.cpp: the handle of the running program's module.
//
// The program is the only module: its handle is one value from the handle counter, taken
// on first use, so it can be told from every other handle.
#include <windows.h>

#include "kernel/handles.h"

WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  static const std::uintptr_t module = vek::NextHandleValue();
  if (lpModuleName != nullptr) return nullptr;  // no other module is loaded
  return vek::ToHandle<HMODULE>(module);
}
