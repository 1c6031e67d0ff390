// time_text.h: dates and times as users write them (ISO 8601) and as vek keeps them
// (FILETIME counts: 100-nanosecond units since 1 January 1601 UTC).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vekctl {

inline constexpr std::uint64_t kUnitsPerSecond = 10'000'000;
inline constexpr std::uint64_t kUnitsPerDay = 86'400 * kUnitsPerSecond;

// The current time, from the layer's clock (so faketime sets it as it sets vek's).
std::uint64_t Now();

// A calendar date, "2026-12-24", as the count of its 00:00 UTC; nothing when the text is
// not such a date or names a day that does not exist.
std::optional<std::uint64_t> ParseDate(std::string_view text);

// A date and time with its zone, "2026-12-24T08:00:00+01:00", "2026-12-24T07:00Z" (seconds
// and a fraction of them optional, a blank allowed for the T), as a count; with
// `date_alone`, a bare date stands for its 00:00 UTC. Nothing, with `why` set, otherwise.
std::optional<std::uint64_t> ParseDateTime(std::string_view text, bool date_alone, std::string* why);

// "2026-12-24T08:00:00Z" (with milliseconds when there are any).
std::string FormatDateTime(std::uint64_t count);
// "2026-12-24".
std::string FormatDate(std::uint64_t count);
// "Thu".
std::string FormatWeekday(std::uint64_t count);
// "08:00:00" (with milliseconds when there are any): the time of day of a count.
std::string FormatTimeOfDay(std::uint64_t count);
// "3 days 4 hours", "5 hours 20 minutes", "40 seconds": a stretch of time in plain words.
std::string FormatSpan(std::uint64_t units);

}  // namespace vekctl
