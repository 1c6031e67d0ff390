// wsprintfA: the platform's small formatter.
//
// Conversions: %d and %i (signed), %u, %x and %X (unsigned, hex), %c, %s and %%; the flags
// '-' (left-justify), '0' (pad with zeros), '#' (0x before hex); a width and a precision
// (minimum digits for numbers, maximum characters for %s); the size prefixes 'l' (32 bits,
// as long is on this platform) and 'h' (16 bits). Any other character after '%' is copied.
// The output never exceeds 1024 bytes, the NUL included: what does not fit is dropped.
#include <cstdarg>
#include <cstdint>
#include <string_view>

#include <windows.h>

namespace vek::kernel {
namespace {

constexpr std::size_t kOutputLimit = 1024;  // bytes, the NUL included
constexpr int kFieldLimit = 1024;           // widths and precisions stop growing here

// Appends to the caller's buffer, keeping room for the NUL and dropping what is past it.
class Output {
 public:
  explicit Output(char* buffer) : buffer_(buffer) {}
  void Put(char c) {
    if (length_ < kOutputLimit - 1) buffer_[length_++] = c;
  }
  void Put(std::string_view text) {
    for (char c : text) Put(c);
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  int Finish() {
    buffer_[length_] = '\0';
    return static_cast<int>(length_);
  }

 private:
  char* buffer_;            // the caller's buffer
  std::size_t length_ = 0;  // characters stored so far
};

struct Field {
  bool left = false;    // '-': pad on the right
  bool zeros = false;   // '0': pad numbers with zeros
  bool prefix = false;  // '#': 0x or 0X before a nonzero hex number
  int width = 0;        // minimum field width
  int precision = -1;   // digits for numbers, characters for %s; -1 when not given
  bool half = false;    // 'h': the argument is 16 bits
};

// Writes `body` (with its sign or prefix in `lead`) padded to the field width.
void PutField(Output& out, const Field& field, std::string_view lead, std::string_view body, int min_digits) {
  const int digits_pad =
      min_digits > static_cast<int>(body.size()) ? min_digits - static_cast<int>(body.size()) : 0;
  const int length = static_cast<int>(lead.size() + body.size()) + digits_pad;
  const int pad = field.width > length ? field.width - length : 0;
  const bool zero_pad = field.zeros && !field.left && field.precision < 0;
  if (!field.left && !zero_pad) out.Repeat(' ', pad);
  out.Put(lead);
  if (zero_pad) out.Repeat('0', pad);
  out.Repeat('0', digits_pad);
  out.Put(body);
  if (field.left) out.Repeat(' ', pad);
}

void PutNumber(Output& out, const Field& field, std::uint32_t magnitude, bool negative, unsigned base,
               bool upper) {
  char digits[16];
  std::size_t n = sizeof digits;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  const bool zero = magnitude == 0;
  // A precision of 0 prints nothing for the value 0, as C's printf does.
  if (magnitude != 0 || field.precision != 0) {
    do {
      digits[--n] = set[magnitude % base];
      magnitude /= base;
    } while (magnitude != 0);
  }
  std::string_view lead;
  if (negative)
    lead = "-";
  else if (field.prefix && base == 16 && !zero)
    lead = upper ? "0X" : "0x";
  PutField(out, field, lead, std::string_view(digits + n, sizeof digits - n), field.precision);
}

int Format(char* buffer, const char* format, va_list args) {
  Output out(buffer);
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    Field field;
    for (++p;; ++p) {
      if (*p == '-')
        field.left = true;
      else if (*p == '0')
        field.zeros = true;
      else if (*p == '#')
        field.prefix = true;
      else
        break;
    }
    for (; *p >= '0' && *p <= '9'; ++p)
      if (field.width < kFieldLimit) field.width = field.width * 10 + (*p - '0');
    if (*p == '.') {
      field.precision = 0;
      for (++p; *p >= '0' && *p <= '9'; ++p)
        if (field.precision < kFieldLimit) field.precision = field.precision * 10 + (*p - '0');
    }
    if (*p == 'l')
      ++p;
    else if (*p == 'h')
      field.half = true, ++p;
    switch (*p) {
      case '\0':
        return out.Finish();
      case 'd':
      case 'i': {
        std::int32_t value = va_arg(args, int);
        if (field.half) value = static_cast<std::int16_t>(value);
        const std::uint32_t magnitude =
            value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
        PutNumber(out, field, magnitude, value < 0, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        std::uint32_t value = va_arg(args, unsigned int);
        if (field.half) value = static_cast<std::uint16_t>(value);
        PutNumber(out, field, value, false, *p == 'u' ? 10 : 16, *p == 'X');
        break;
      }
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        PutField(out, field, {}, std::string_view(&c, 1), 0);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        std::string_view body = text != nullptr ? std::string_view(text) : "(null)";
        if (field.precision >= 0 && body.size() > static_cast<std::size_t>(field.precision))
          body = body.substr(0, field.precision);
        PutField(out, field, {}, body, 0);
        break;
      }
      default:
        out.Put(*p);
        break;
    }
  }
  return out.Finish();
}

}  // namespace
}  // namespace vek::kernel

WINBASEAPI int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  if (lpOut == nullptr || lpFmt == nullptr) return 0;
  va_list args;
  va_start(args, lpFmt);
  const int length = vek::kernel::Format(lpOut, lpFmt, args);
  va_end(args);
  return length;
}
