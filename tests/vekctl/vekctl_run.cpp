// vekctl_run.cpp: running vekctl, and the FILETIME arithmetic of the tests.
#include "vekctl_run.h"

#include <cstdio>
#include <ctime>
#include <sstream>

namespace vek::testing {

Outcome Vekctl(VekFolder& folder, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {(BuildDir() / "vekctl").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return folder.Run(argv);
}

std::uint64_t Count(const std::string& utc) {
  std::tm fields{};
  std::sscanf(utc.c_str(), "%d-%d-%d %d:%d:%d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
              &fields.tm_hour, &fields.tm_min, &fields.tm_sec);
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  const std::int64_t unix_seconds = timegm(&fields);
  // timegm reads the fields as UTC, whatever the local time zone. Adding the seconds from 1601 to
  // 1970 and scaling to 100 ns units makes "1970-01-01 00:00:00" come out as 116444736000000000.
  return static_cast<std::uint64_t>(unix_seconds + 11'644'473'600) * 10'000'000;
}

std::string LowDword(std::uint64_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(count));
  return text;
}

std::string HighDword(std::uint64_t count) { return LowDword(count >> 32); }

std::string RegDword(std::uint32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "REG_DWORD 0x%x", value);
  return text;
}

std::string Query(VekFolder& folder, const std::string& key, const std::string& name) {
  const Outcome query = folder.VekReg({"query", "HKCU\\" + key, "/v", name});
  if (query.exit_code != 0) return "";
  std::istringstream lines(query.out);
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = "    " + name + "    ";
    if (line.rfind(prefix, 0) != 0) continue;
    std::string rest = line.substr(prefix.size());
    const std::size_t gap = rest.find("    ");
    // Only the first gap splits type from data, so "REG_DWORD    0x7" becomes "REG_DWORD 0x7" and
    // later runs of spaces stay in the data.
    return rest.substr(0, gap) + " " + (gap == std::string::npos ? "" : rest.substr(gap + 4));
  }
  return "";
}

}  // namespace vek::testing
