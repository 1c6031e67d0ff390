// sqlite_system_calls.h: SQLite's file calls routed through the layer's table of system
// calls (kernel/system_calls.h), so that what holds for the layer's own files (a test's
// fault, EINTR made again) holds for the hive's database and journal too.
#pragma once

namespace vek::registry {

// Hands SQLite's default file system the layer's calls. Safe to call more than once; must
// come after SQLite's configuration and before the first connection is opened.
void RouteSqliteSystemCalls();

}  // namespace vek::registry
