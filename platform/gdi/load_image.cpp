// load_image.cpp: LoadImageA for bitmap files: the file is read whole, within a size
// limit, and parsed by ParseBitmapFile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "gdi/bmp_file.h"
#include "gdi/objects.h"

namespace {

// Large enough for the biggest bitmap the parser accepts, with headers and a full table.
constexpr long kMaxFileBytes = static_cast<long>(vek::gdi::kMaxPixels * 4 + (1 << 20));

// Only a regular file is read. It is opened without blocking, so that a FIFO or a device
// is refused instead of waiting for a writer.
std::vector<std::uint8_t> ReadFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) return {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {};
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fdopen(fd, "rb"), &std::fclose);
  if (!file) ::close(fd);
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return {};
  const long size = std::ftell(file.get());
  if (size <= 0 || size > kMaxFileBytes || std::fseek(file.get(), 0, SEEK_SET) != 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return {};
  return bytes;
}

}  // namespace

using namespace vek::gdi;

// Only bitmap files at their own size: a wanted size other than the file's is not
// supported (there is no stretching) and fails.
HANDLE WINAPI LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (type != IMAGE_BITMAP || (fuLoad & LR_LOADFROMFILE) == 0 || name == nullptr) return nullptr;
  auto dib = ParseBitmapFile(ReadFile(name));
  if (!dib || (cx != 0 && cx != dib->width) || (cy != 0 && cy != dib->height)) return nullptr;
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->dib = std::move(*dib);
  bitmap->dib_section = (fuLoad & LR_CREATEDIBSECTION) != 0;
  return vek::ToHandle<HANDLE>(Bitmaps().Add(std::move(bitmap)));
}
