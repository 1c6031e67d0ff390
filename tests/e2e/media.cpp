// media.cpp: pictures and sounds made by the tests, as the files vek reads.
#include "media.h"

#include <cmath>
#include <fstream>
#include <string>

namespace vek::testing {
namespace {

// Appends `value` as `bytes` little-endian bytes.
void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

void Save(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

void WriteBitmap(const std::filesystem::path& file, int width, int height, const std::vector<Rgb>& palette,
                 const std::function<int(int x, int y)>& index) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) & ~3u;
  const std::uint32_t table = 4 * static_cast<std::uint32_t>(palette.size());
  const std::uint32_t offset = 14 + 40 + table;
  const std::uint32_t image = stride * static_cast<std::uint32_t>(height);
  // BITMAPFILEHEADER, then a BITMAPINFOHEADER for bottom-up rows.
  std::string out = "BM";
  Put(out, offset + image, 4);
  Put(out, 0, 4);
  Put(out, offset, 4);
  Put(out, 40, 4);
  Put(out, static_cast<std::uint32_t>(width), 4);
  Put(out, static_cast<std::uint32_t>(height), 4);
  Put(out, 1, 2);  // planes
  Put(out, 8, 2);  // bits per pixel
  Put(out, 0, 4);  // no compression
  Put(out, image, 4);
  Put(out, 2835, 4);
  Put(out, 2835, 4);
  Put(out, static_cast<std::uint32_t>(palette.size()), 4);  // colours used
  Put(out, 0, 4);
  for (const Rgb& c : palette)
    out += std::string{static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r), 0};
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) out += static_cast<char>(index(x, y));
    out.append(stride - static_cast<std::uint32_t>(width), '\0');
  }
  Save(file, out);
}

void WriteSound(const std::filesystem::path& file, int milliseconds) {
  constexpr std::uint32_t kRate = 22050;
  const std::uint32_t frames = kRate * static_cast<std::uint32_t>(milliseconds) / 1000;
  std::string out = "RIFF";
  Put(out, 36 + 2 * frames, 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, 1, 2);  // mono
  Put(out, kRate, 4);
  Put(out, kRate * 2, 4);  // bytes per second
  Put(out, 2, 2);          // bytes per frame
  Put(out, 16, 2);         // bits per sample
  out += "data";
  Put(out, 2 * frames, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double sample = 2000 * std::sin(2 * M_PI * 440 * i / kRate);
    Put(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(sample))) & 0xFFFF, 2);
  }
  Save(file, out);
}

}  // namespace vek::testing
