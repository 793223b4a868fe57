// One skin: settings from skin.ini and its cached images.
#include "zrutil/ui/ASkin.h"

#include "zrutil/ui/internal/SkinIni.h"

ZR_IMPLEMENT_PERSISTENT(ASkin)

ASkin::ASkin() : m_folder(u""), m_settings(std::make_unique<zr::detail::SkinSettings>()) {}

// `m_folder` is declared before `m_settings`, so it is already built when the settings initializer
// reads it. Reordering those members would read an unconstructed path.
ASkin::ASkin(const AFilePath& folder)
    : m_folder(folder),
      m_settings(std::make_unique<zr::detail::SkinSettings>(zr::detail::readSkinIni(
          zr::detail::joinPath(static_cast<const AString&>(m_folder).view(), u"skin.ini")
              .c_str()))) {}

ASkin::~ASkin() = default;

AString ASkin::getName() const {
  return AString(m_settings->name);
}

bool ASkin::customControls() const {
  return m_settings->customControls;
}

bool ASkin::standardGroupBoxes() const {
  return m_settings->standardGroupBox;
}

namespace {

// `out` is written only when the key's bit is set in `given`; otherwise the caller's value stays
// as it was.
bool colourIf(const zr::detail::SkinSettings& s, unsigned bit, COLORREF value, COLORREF& out) {
  if (!(s.given & bit)) return false;
  out = value;
  return true;
}

}  // namespace

bool ASkin::getDialogColor(COLORREF& colour) const {
  return colourIf(*m_settings, zr::detail::kSkinDialogBackground, m_settings->dialogBackground,
                  colour);
}

bool ASkin::getButtonTextColor(COLORREF& colour) const {
  return colourIf(*m_settings, zr::detail::kSkinButtonText, m_settings->buttonText, colour);
}

bool ASkin::getGroupBoxTextColor(COLORREF& colour) const {
  return colourIf(*m_settings, zr::detail::kSkinGroupBoxText, m_settings->groupBoxText, colour);
}

bool ASkin::getToolBarTextColor(COLORREF& colour) const {
  return colourIf(*m_settings, zr::detail::kSkinToolBarText, m_settings->toolBarText, colour);
}

// With a = "buttons" and b = "ok.png", the key is "buttons ok.png". A cache hit returns the same
// pointer without touching the disk.
Gdiplus::Bitmap* ASkin::getImage(const AString& a, const AString& b, const AFilePath& standby) {
  AString key = a;
  key += u" ";
  key += b;
  void* cached = nullptr;
  if (m_cache.Lookup(key.GetString(), cached)) return static_cast<Gdiplus::Bitmap*>(cached);

  AString path(zr::detail::joinPath(
      zr::detail::joinPath(static_cast<const AString&>(m_folder).view(), a.view()), b.view()));
  // The stand-by image is cached under the (a, b) key too, so later calls return it even if
  // folder/a/b appears afterwards.
  if (!AFilePath(path).exists()) path = static_cast<const AString&>(standby);
  if (!AFilePath(path).exists()) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> image = Gdiplus::Bitmap::FromFile(path.GetString());
  if (!image) return nullptr;
  Gdiplus::Bitmap* result = image.get();
  // `m_images` owns the bitmap and the map holds only the raw pointer. The pointer stays valid for
  // the skin's lifetime.
  m_images.push_back(std::move(image));
  m_cache.SetAt(key.GetString(), result);
  return result;
}
