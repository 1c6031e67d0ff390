// journal.h: how the Reg* functions report their calls to the test journal.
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
