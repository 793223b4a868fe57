// SkinIni: reading a skin's "skin.ini" (display name, custom-control flags and colours). Needs no
// window system, so the fuzz targets reach it too. Internal to the window layer.
//
//   zr::detail::SkinSettings s = zr::detail::readSkinIni(u"/opt/app/AppData/Skins/Blue/skin.ini");
//   if (s.given & zr::detail::kSkinDialogBackground) use(s.dialogBackground);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "zrutil/platform/win/WinTypes.h"
#include "zrutil/ui/ZRUiExport.h"

namespace zr::detail {

/// Which settings a skin.ini gave (bits of SkinSettings::given).
enum SkinSetting : unsigned {
  kSkinCustomControls = 1u << 0,
  kSkinDialogBackground = 1u << 1,
  kSkinButtonText = 1u << 2,
  kSkinGroupBoxText = 1u << 3,
  kSkinStandardGroupBox = 1u << 4,
  kSkinToolBarText = 1u << 5,
};

/// A skin's settings, at their initial values until a line sets them. A colour counts only when
/// its bit of `given` is set.
struct SkinSettings {
  std::u16string name;  ///< "skin_name=": the rest of the line
  bool customControls = false;
  bool standardGroupBox = false;
  COLORREF dialogBackground = 0xE4E4E4;
  COLORREF buttonText = 0xFFFFFF;
  COLORREF groupBoxText = 0x000000;
  COLORREF toolBarText = 0xFFFFFF;
  unsigned given = 0;
};

/// The longest line read; a longer one is skipped whole.
constexpr size_t kSkinIniMaxLine = 1023;

/// Applies one line: the first key it begins with, in the order skin_name=, custom_controls=,
/// standard_groupbox=, dialog_background=, button_text_color=, group_box_text_color=,
/// toolbar_text_color=. A flag is true only for the value "true" exactly. A colour is three
/// decimals 0..255 separated by commas (blanks before a number allowed, anything after the third
/// ignored); a line whose colour does not read so changes nothing. Other lines change nothing.
ZR_UI_API void parseSkinIniLine(std::u16string_view line, SkinSettings& settings);
/// Reads "r,g,b" as parseSkinIniLine does into a COLORREF (red in the low byte); false when the
/// text is no such colour.
ZR_UI_API bool parseSkinColor(std::u16string_view text, COLORREF& colour);
/// The settings of the file at `path`, read line by line (empty lines passed over, a later line
/// for a key winning). A missing file, or one that is not a regular file (a folder, a device, a
/// pipe, also through links), leaves the initial values.
ZR_UI_API SkinSettings readSkinIni(const char16_t* path);

/// `base` with '/' and `component` appended (no '/' added when `base` is empty or ends with
/// one); nothing is created on disk.
std::u16string joinPath(std::u16string_view base, std::u16string_view component);

}  // namespace zr::detail
