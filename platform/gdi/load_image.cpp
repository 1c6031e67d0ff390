// load_image.cpp: LoadImageA for bitmap files: the file is read in pieces by
// ReadBitmapFile, its rows straight into the new bitmap.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "gdi/bmp_file.h"
#include "gdi/objects.h"
#include "kernel/no_throw.h"

namespace {

// Only a regular file is read. It is opened without blocking, so that a FIFO or a device
// is refused instead of waiting for a writer.
std::optional<vek::gdi::Dib> ReadPictureFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<vek::gdi::Dib> dib;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    vek::FileSource source(fd, static_cast<std::uint64_t>(st.st_size));
    dib = vek::gdi::ReadBitmapFile(source);
  }
  ::close(fd);
  return dib;
}

}  // namespace

using namespace vek::gdi;

// Only bitmap files at their own size: a wanted size other than the file's is not
// supported (there is no stretching) and fails.
HANDLE WINAPI LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  return vek::NoThrow<HANDLE>(nullptr, [&]() -> HANDLE {
    if (type != IMAGE_BITMAP || (fuLoad & LR_LOADFROMFILE) == 0 || name == nullptr) return nullptr;
    auto dib = ReadPictureFile(name);
    if (!dib || (cx != 0 && cx != dib->width) || (cy != 0 && cy != dib->height)) return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->dib = std::move(*dib);
    bitmap->dib_section = (fuLoad & LR_CREATEDIBSECTION) != 0;
    return vek::ToHandle<HANDLE>(Bitmaps().Add(std::move(bitmap)));
  });
}
