// Gdiplus::Bitmap: the image type that the skins hand to their hosts, under the name host code
// ported from Windows calls. A thin holder of a QImage: hosts draw it with QPainter (image()).
//
//   // The two names are a folder of the selected skin and a file in it: <skin>/buttons/ok.png,
//   // or when that file is missing the stand-by image dummy_icon.png of the skins folder
//   // (<application folder>/AppData/Skins). Null without a selected skin, when neither file
//   // exists, or when the one found is no readable image. The skin owns the bitmap and keeps it
//   // as long as it lives (the same names give the same bitmap again): never delete it.
//   Gdiplus::Bitmap* b = ZRGetSkinManager()->getImage(u"buttons", u"ok.png");
//   if (b) painter.drawImage(0, 0, b->image());
#pragma once
/// \file
/// \ingroup layer_ui

#include <QImage>
#include <memory>

#include "zrutil/platform/win/WinTypes.h"
#include "zrutil/ui/ZRUiExport.h"

namespace Gdiplus {

/// Owned by whoever made it (a skin owns the images it returns). Belongs to the GUI thread.
/// \ingroup layer_ui
class ZR_UI_API Bitmap {
 public:
  /// Holds `image` (a null QImage gives a bitmap of size 0 by 0).
  explicit Bitmap(QImage image) : m_image(std::move(image)) {}
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  /// Width in pixels; 0 for a null image.
  UINT GetWidth() const { return static_cast<UINT>(m_image.width()); }
  /// Height in pixels; 0 for a null image.
  UINT GetHeight() const { return static_cast<UINT>(m_image.height()); }
  /// The picture.
  const QImage& image() const { return m_image; }

  /// The image in file `path` read with Qt's image readers, or null when the file is not a
  /// regular file, is damaged or not an image, or is larger than kMaxSide pixels on a side or
  /// kMaxPixels in all (checked from the header, before the pixels are allocated).
  static std::unique_ptr<Bitmap> FromFile(const char16_t* path);

  /// The largest width or height FromFile accepts, in pixels.
  static constexpr int kMaxSide = 16384;
  /// The largest width times height FromFile accepts (16 Mi pixels, 64 MiB at 32 bits each).
  static constexpr long long kMaxPixels = 4096LL * 4096;

 private:
  QImage m_image;
};

}  // namespace Gdiplus
