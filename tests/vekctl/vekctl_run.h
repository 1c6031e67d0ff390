// vekctl_run.h: what the vekctl tests share: running build/vekctl in a test's folder, and
// FILETIME counts of UTC times worked out with the C library, apart from vekctl's own code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vek_process.h"

namespace vek::testing {

// build/vekctl with `args`, in the environment of `folder`'s runs.
Outcome Vekctl(VekFolder& folder, const std::vector<std::string>& args);

// The FILETIME count of a UTC time written "2026-12-05 20:00:00".
std::uint64_t Count(const std::string& utc);
// "dword:xxxxxxxx" of the count's low and high halves, as a .reg file writes them.
std::string LowDword(std::uint64_t count);
std::string HighDword(std::uint64_t count);
// vek-reg's way of showing a DWORD value: "REG_DWORD 0x1dd8d8f".
std::string RegDword(std::uint32_t value);
// The type and data of a value as vek-reg query shows them ("REG_SZ /a/b.bmp"), or "".
std::string Query(VekFolder& folder, const std::string& key, const std::string& name);

}  // namespace vek::testing
