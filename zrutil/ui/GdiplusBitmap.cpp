// Reading skin images with a bound on their size.
#include "zrutil/ui/GdiplusBitmap.h"

#include <QImageReader>

#include "zrutil/platform/os/FileSystem.h"

namespace Gdiplus {

std::unique_ptr<Bitmap> Bitmap::FromFile(const char16_t* path) {
  using zr::platform::FileSystem;
  if (!path) return nullptr;
  // Only a regular file (links followed): a device or a pipe would never end.
  std::string real;
  auto type = FileSystem::EntryType::Other;
  if (FileSystem::realPath(FileSystem::toNative(path), real) != 0 ||
      !FileSystem::entryType(real, type) || type != FileSystem::EntryType::File) {
    return nullptr;
  }
  QImageReader reader(QString::fromStdString(real));
  // The header's size decides before any pixel is allocated; a format that gives none is read
  // only when Qt's own allocation limit lets it.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide ||
                         static_cast<long long>(size.width()) * size.height() > kMaxPixels)) {
    return nullptr;
  }
  QImage image = reader.read();
  if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide ||
      static_cast<long long>(image.width()) * image.height() > kMaxPixels) {
    return nullptr;
  }
  return std::make_unique<Bitmap>(std::move(image));
}

}  // namespace Gdiplus
