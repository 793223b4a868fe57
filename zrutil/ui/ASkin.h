// ASkin: one installed skin: its folder, the settings of its skin.ini and the images loaded from
// it. The skin manager (ASkinManager.h) makes one per folder under AppData/Skins and answers the
// controls' questions from the selected one.
//
//   ASkin skin(AFilePath(u"/opt/app/AppData/Skins/Blue"));
//   COLORREF c;  if (skin.getDialogColor(c)) ...
#pragma once
/// \file
/// \ingroup layer_ui

#include <memory>
#include <vector>

#include "zrutil/archive/AFilePath.h"
#include "zrutil/collections/AMapStringToPtr.h"
#include "zrutil/core/ARoot.h"
#include "zrutil/ui/GdiplusBitmap.h"
#include "zrutil/ui/ZRUiExport.h"

namespace zr::detail {
struct SkinSettings;
}

/// Belongs to the GUI thread. Not copyable: it owns its images, which live as long as it does.
/// \ingroup layer_ui
class ZR_UI_API ASkin : public ARoot {
  ZR_DECLARE_PERSISTENT(ASkin)

 public:
  /// A skin with no folder and the initial settings.
  ASkin();
  /// The skin of `folder`, read from its "skin.ini" (missing: the initial settings).
  explicit ASkin(const AFilePath& folder);
  ~ASkin() override;
  ASkin(const ASkin&) = delete;
  ASkin& operator=(const ASkin&) = delete;

  /// The skin's folder as given to the constructor; empty for a skin without one.
  const AFilePath& getFolder() const { return m_folder; }
  /// The display name; empty when skin.ini gives none.
  AString getName() const;

  /// True when skin.ini gave custom_controls=true / standard_groupbox=true.
  bool customControls() const;
  /// True when skin.ini gave standard_groupbox=true exactly; false when it gave none.
  bool standardGroupBoxes() const;
  /// Each colour: true and the colour when skin.ini gave it, else false (`colour` untouched).
  bool getDialogColor(COLORREF& colour) const;
  /// The button text colour (button_text_color=), as getDialogColor.
  bool getButtonTextColor(COLORREF& colour) const;
  /// The group-box text colour (group_box_text_color=), as getDialogColor.
  bool getGroupBoxTextColor(COLORREF& colour) const;
  /// The tool-bar text colour (toolbar_text_color=), as getDialogColor.
  bool getToolBarTextColor(COLORREF& colour) const;

  /// The image for (a, b), cached under a + " " + b: the file folder/a/b, or when that does not
  /// exist `standby`; loaded once and kept as long as the skin. Null when neither exists or the
  /// file is no readable image (nothing is cached then, so the next call tries again).
  Gdiplus::Bitmap* getImage(const AString& a, const AString& b, const AFilePath& standby);

 private:
  AFilePath m_folder;
  std::unique_ptr<zr::detail::SkinSettings> m_settings;
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> m_images;
  AMapStringToPtr m_cache;
};
