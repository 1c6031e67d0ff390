// load_image.cpp: LoadImageA for bitmap files: the file is read in pieces by
// ReadBitmapFile, its rows straight into the new bitmap.
#include <memory>

#include "gdi/bmp_file.h"
#include "gdi/objects.h"
#include "kernel/no_throw.h"

using namespace vek::gdi;

// Only bitmap files at their own size: a wanted size other than the file's is not
// supported (there is no stretching) and fails.
HANDLE WINAPI LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  return vek::NoThrow<HANDLE>(nullptr, [&]() -> HANDLE {
    if (type != IMAGE_BITMAP || (fuLoad & LR_LOADFROMFILE) == 0 || name == nullptr) return nullptr;
    vek::FileSource file;
    if (file.Open(name) != vek::FileSource::Opened::kOk) return nullptr;
    auto dib = ReadBitmapFile(file);
    if (!dib || (cx != 0 && cx != dib->width) || (cy != 0 && cy != dib->height)) return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->dib = std::move(*dib);
    bitmap->dib_section = (fuLoad & LR_CREATEDIBSECTION) != 0;
    return vek::ToHandle<HANDLE>(Bitmaps().Add(std::move(bitmap)));
  });
}
