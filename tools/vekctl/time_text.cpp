// time_text.cpp: reading and writing ISO 8601 dates and times. The calendar arithmetic is
// the layer's own (SystemTimeToFileTime, FileTimeToSystemTime), so a date means here what
// it means to vek; this file only splits and joins the text and applies the zone offset.
#include "time_text.h"

#include <windows.h>

#include <cstdio>

namespace vekctl {
namespace {

// Exclusive upper bound for a count: FileTimeToSystemTime takes only counts whose top bit is
// clear.
constexpr std::uint64_t kFirstInvalidCount = std::uint64_t{1} << 63;

// Reads exactly `digits` decimal digits at `at`, moving past them.
std::optional<int> Digits(std::string_view text, std::size_t& at, std::size_t digits) {
  // On failure `at` stays where it was, since it moves only after all the digits have been read.
  if (at + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = text[at + i];
    // The width is fixed, so "2026-1-02" fails at the month, where "1-" is not two digits.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += digits;
  return value;
}

// Moves on only when `c` is really there, so callers can try alternatives one after another at the
// same place.
bool Take(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

std::optional<std::uint64_t> CountOf(const SYSTEMTIME& fields) {
  FILETIME count{};
  // This call is also the check of the fields: month 13 or 30 February makes it fail, which is why
  // the readers below test only the form of the text.
  if (!SystemTimeToFileTime(&fields, &count)) return std::nullopt;
  // The high half is widened to 64 bits before the shift, which would otherwise push its bits out.
  return (std::uint64_t{count.dwHighDateTime} << 32) | count.dwLowDateTime;
}

SYSTEMTIME FieldsOf(std::uint64_t count) {
  const FILETIME time{static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)};
  SYSTEMTIME fields{};
  FileTimeToSystemTime(&time, &fields);
  return fields;
}

// "YYYY-MM-DD" at `at` into the fields.
bool ReadDate(std::string_view text, std::size_t& at, SYSTEMTIME& fields) {
  const auto year = Digits(text, at, 4);
  if (!year || !Take(text, at, '-')) return false;
  const auto month = Digits(text, at, 2);
  if (!month || !Take(text, at, '-')) return false;
  const auto day = Digits(text, at, 2);
  if (!day) return false;
  // The numbers are stored unchecked; CountOf decides whether such a day exists.
  fields.wYear = static_cast<WORD>(*year);
  fields.wMonth = static_cast<WORD>(*month);
  fields.wDay = static_cast<WORD>(*day);
  return true;
}

}  // namespace

std::uint64_t Now() {
  SYSTEMTIME fields{};
  GetSystemTime(&fields);
  return CountOf(fields).value_or(0);
}

std::optional<std::uint64_t> ParseDate(std::string_view text) {
  SYSTEMTIME fields{};
  std::size_t at = 0;
  // Text left over after the day, as in "2026-12-24T08:00Z", makes this no bare date.
  if (!ReadDate(text, at, fields) || at != text.size()) return std::nullopt;
  return CountOf(fields);
}

std::optional<std::uint64_t> ParseDateTime(std::string_view text, bool date_alone, std::string* why) {
  const std::string shape = date_alone
                                ? "a date such as 2026-12-24, or a date and time such as 2026-12-24T08:00:00Z"
                                : "a date and time such as 2026-12-24T08:00:00Z or 2026-12-24T09:00+01:00";
  SYSTEMTIME fields{};
  std::size_t at = 0;
  if (!ReadDate(text, at, fields)) {
    *why = "\"" + std::string(text) + "\" is not " + shape;
    return std::nullopt;
  }
  if (at == text.size()) {
    if (!date_alone) {
      *why = "\"" + std::string(text) + "\" has no time; give " + shape;
      return std::nullopt;
    }
    if (auto count = CountOf(fields)) return count;
    *why = "\"" + std::string(text) + "\" names a day that does not exist";
    return std::nullopt;
  }

  std::uint64_t fraction = 0;  // 100-nanosecond units below the second
  // The first match ends the chain, so exactly one separator is taken.
  bool ok = (Take(text, at, 'T') || Take(text, at, 't') || Take(text, at, ' '));
  const auto hour = ok ? Digits(text, at, 2) : std::nullopt;
  // Each part is read only if the one before it succeeded, so a value in `minute` proves that the
  // separator, the hour and the colon were there too.
  const auto minute = hour && Take(text, at, ':') ? Digits(text, at, 2) : std::nullopt;
  // Starts at 0 rather than empty because seconds may be left out, as in "08:00Z".
  std::optional<int> second = 0;
  ok = minute.has_value();
  if (ok && Take(text, at, ':')) {
    second = Digits(text, at, 2);
    ok = second.has_value();
    if (ok && (Take(text, at, '.') || Take(text, at, ','))) {
      // The first decimal is worth 1,000,000 units and each later one a tenth of that: ".25" gives
      // 2,000,000 + 500,000. After seven digits the scale is 0, so further digits are accepted but
      // add nothing.
      std::uint64_t scale = kUnitsPerSecond / 10;
      std::size_t digits = 0;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        fraction += static_cast<std::uint64_t>(text[at] - '0') * scale;
        scale /= 10;
        ++at;
        ++digits;
      }
      // A point or comma with no digit after it is refused.
      ok = digits > 0;
    }
  }
  if (!ok) {
    *why = "\"" + std::string(text) + "\" is not " + shape;
    return std::nullopt;
  }

  // The zone: Z, or an offset east of UTC (+01:00, +0100, +01) or west of it (-05:00).
  std::int64_t offset_minutes = 0;
  const bool utc = Take(text, at, 'Z') || Take(text, at, 'z');
  if (!utc && at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int sign = text[at++] == '+' ? 1 : -1;
    const auto hours = Digits(text, at, 2);
    std::optional<int> minutes = 0;
    // With "+01" the text ends here and the minutes stay 0; anything that follows must be two
    // digits, with or without a colon before them.
    if (hours && at < text.size()) {
      Take(text, at, ':');
      minutes = Digits(text, at, 2);
    }
    if (!hours || !minutes || *hours > 23 || *minutes > 59) {
      *why = "\"" + std::string(text) + "\" has an offset that is not of the form +01:00";
      return std::nullopt;
    }
    // The sign covers hours and minutes alike: "-05:30" is -(5 * 60 + 30) = -330.
    offset_minutes = sign * (*hours * 60 + *minutes);
  } else if (!utc && at == text.size()) {
    *why = "\"" + std::string(text) +
           "\" has no time zone; vek counts in UTC, so add Z for UTC or an offset such as "
           "+01:00";
    return std::nullopt;
  }
  // Catches both text after a complete zone and a character that starts no zone, as in "08:00X".
  if (at != text.size()) {
    *why = "\"" + std::string(text) + "\" is not " + shape;
    return std::nullopt;
  }

  fields.wHour = static_cast<WORD>(*hour);
  fields.wMinute = static_cast<WORD>(*minute);
  fields.wSecond = static_cast<WORD>(*second);
  // The written clock is first counted as if it were UTC; the offset is taken off at the end.
  const auto local = CountOf(fields);
  if (!local) {
    *why = "\"" + std::string(text) + "\" names a day or time that does not exist";
    return std::nullopt;
  }
  // The offset says how far the written clock runs ahead of UTC.
  const std::int64_t shift = offset_minutes * 60 * static_cast<std::int64_t>(kUnitsPerSecond);
  // The fraction is added to the count because SYSTEMTIME holds nothing finer than milliseconds.
  const std::uint64_t local_count = *local + fraction;
  // Tested before the result is used, because unsigned arithmetic would wrap:
  // 1601-01-01T00:30+01:00 would fall half an hour before count 0. A negative shift raises the
  // count instead, so there the upper bound matters.
  if ((shift > 0 && local_count < static_cast<std::uint64_t>(shift)) ||
      (shift < 0 && local_count - shift >= kFirstInvalidCount)) {
    *why = "\"" + std::string(text) + "\" lies outside the years 1601 to 30827";
    return std::nullopt;
  }
  // 08:00+01:00 has a shift of 36,000,000,000 units and becomes 07:00 UTC. A negative shift
  // converts modulo 2^64, so subtracting it adds its size.
  return local_count - shift;
}

std::string FormatDateTime(std::uint64_t count) {
  return FormatDate(count) + "T" + FormatTimeOfDay(count) + "Z";
}

std::string FormatDate(std::uint64_t count) {
  const SYSTEMTIME f = FieldsOf(count);
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", f.wYear, f.wMonth, f.wDay);
  return text;
}

std::string FormatWeekday(std::uint64_t count) {
  static constexpr const char* kNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // wDayOfWeek counts from Sunday as 0, the order of the table.
  return kNames[FieldsOf(count).wDayOfWeek % 7];
}

std::string FormatTimeOfDay(std::uint64_t count) {
  const SYSTEMTIME f = FieldsOf(count);
  char text[40];
  // Units below a millisecond are not shown, so a count with a finer fraction does not come back
  // exactly from its text.
  if (f.wMilliseconds != 0) {
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", f.wHour, f.wMinute, f.wSecond, f.wMilliseconds);
  } else {
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", f.wHour, f.wMinute, f.wSecond);
  }
  return text;
}

std::string FormatSpan(std::uint64_t units) {
  const std::uint64_t seconds = units / kUnitsPerSecond;
  const std::uint64_t days = seconds / 86'400;
  // Division comes before the remainder: 100,000 seconds are 1 day, 27 % 24 = 3 hours and 1666 %
  // 60 = 46 minutes.
  const std::uint64_t hours = seconds / 3'600 % 24;
  const std::uint64_t minutes = seconds / 60 % 60;
  auto part = [](std::uint64_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
  };
  // At most two neighbouring units are shown and the rest is cut, not rounded: those 100,000
  // seconds read "1 day 3 hours". A second part of 0 is left out, so a day and five minutes is
  // just "1 day".
  if (days > 0) return part(days, "day") + (hours ? " " + part(hours, "hour") : "");
  if (hours > 0) return part(hours, "hour") + (minutes ? " " + part(minutes, "minute") : "");
  if (minutes > 0) return part(minutes, "minute");
  // Reached only below one minute; a span shorter than a second gives "0 seconds".
  return part(seconds % 60, "second");
}

}  // namespace vekctl
