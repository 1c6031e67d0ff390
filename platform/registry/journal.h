// journal.h: how the Reg* functions report their calls to the test journal.
//
// The popup's tests note GDI and MCI calls by wrapping them at link time, as plain numbers.
// A Reg* call is noted here instead, by the layer itself, because what a test of the
// program compares is the key as a path spelled the way its callers opened it, and only
// the layer knows which path a handle stands for and which parent it was opened below.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vek::registry {

// True while a test records the journal (see registry/testing.h).
bool JournalOn();
void Record(const char* function, const std::string& key, std::string_view name, DWORD access,
            LSTATUS result);

}  // namespace vek::registry
