// ASkinManager: the process's skins. At first use it finds the skins installed under
// <application folder>/AppData/Skins (one folder each, with its skin.ini and images) and loads
// the optional button plug-in libCvCustButton.so; the application then selects a skin by name
// and the controls ask it for colours and images. The user's default skin is kept in the
// registry. ThemeManager gives two background colours of the application's style.
//
//   ASkinManager* skins = ZRGetSkinManager();
//   skins->selectSkin(ASkinManager::readDefaultSkinFromRegistry(9));
//   COLORREF face = skins->getDialogColor();
#pragma once
/// \file
/// \ingroup layer_ui

#include <cstddef>
#include <cstdint>
#include <string>

#include <QBrush>

#include "zrutil/archive/AFilePath.h"
#include "zrutil/collections/AObList.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/core/SingletonEx.h"
#include "zrutil/platform/os/PluginLibrary.h"
#include "zrutil/ui/ASkin.h"
#include "zrutil/ui/GdiplusBitmap.h"
#include "zrutil/ui/ZRUiExport.h"

/// The record handed to the plug-in's setSkinInfo(SkinInfo*) on each selection: 552 bytes,
/// little-endian, laid out as below. Colours are COLORREF values (red in the low byte).
/// \ingroup layer_ui
struct SkinInfo {
  char16_t folder[260];        ///< the skin's folder, full path, UTF-16, NUL-terminated
  int32_t customControls;      ///< 1 when the skin asks for custom-drawn controls
  int32_t standardGroupBox;    ///< 1 when it asks for standard group boxes
  int32_t noDialogBackground;  ///< 1 when it gives no dialog background colour
  int32_t noButtonText;        ///< 1 when it gives no button text colour
  int32_t noGroupBoxText;      ///< 1 when it gives no group-box text colour
  uint32_t dialogBackground;   ///< the skin's colour, else the system button face
  uint32_t buttonText;         ///< the skin's colour, else the system button text
  uint32_t groupBoxText;       ///< the skin's colour, else the system button text
};
static_assert(sizeof(SkinInfo) == 552);
static_assert(offsetof(SkinInfo, customControls) == 520);
static_assert(offsetof(SkinInfo, standardGroupBox) == 524);
static_assert(offsetof(SkinInfo, noDialogBackground) == 528);
static_assert(offsetof(SkinInfo, noButtonText) == 532);
static_assert(offsetof(SkinInfo, noGroupBoxText) == 536);
static_assert(offsetof(SkinInfo, dialogBackground) == 540);
static_assert(offsetof(SkinInfo, buttonText) == 544);
static_assert(offsetof(SkinInfo, groupBoxText) == 548);

/// Owns its skins (a list in folder order). Made once, on the first GetInstance() or
/// ZRGetSkinManager(), under SingletonEx's mutex; everything else belongs to the GUI thread.
/// Missing folders, files, keys, plug-ins and images give defaults; nothing throws.
/// \ingroup layer_ui
class ZR_UI_API ASkinManager : public AObList, public SingletonEx<ASkinManager> {
  ZR_DECLARE_CLASS_NAME(ASkinManager)
  friend class SingletonEx<ASkinManager>;

 public:
  /// A manager of the skins in the folder `skinsFolder` (whose "dummy_icon.png" is the stand-by
  /// image), notifying the plug-in `pluginName` (a bare name is searched as the dynamic linker
  /// does, a name with '/' is that file; empty: none). The process's manager is made with
  /// `<application folder>/AppData/Skins` and "libCvCustButton.so".
  ASkinManager(const AFilePath& skinsFolder, const std::string& pluginName);
  /// Unloads the plug-in, frees the skins.
  ~ASkinManager() override;

  /// The process's manager (made on first use). The base's GetInstance and ZRGetSkinManager
  /// return the same one, in every module.
  static ASkinManager& GetInstance();

  /// Selects the first skin whose display name equals `name` exactly; an unknown name keeps the
  /// selection. Then, when a skin is selected and the plug-in exports setSkinInfo, calls it
  /// with that skin's SkinInfo.
  void selectSkin(const AString& name);
  /// The selected skin's display name, or empty.
  AString getSelectedSkin() const;
  /// Appends every skin's display name in list order; `selected` receives the selected skin's
  /// name when there is one (else it is untouched). 1 when `names` is not empty.
  int getSkinList(AStringArray& names, AString& selected) const;
  /// The display name of the first skin whose folder's last component equals `folder`; empty
  /// when none.
  AString folderToDisplayName(const AString& folder) const;
  /// The selected skin's folder, or the application folder.
  AFilePath getSkinFolder() const;
  /// 1 when the selected skin asks for custom controls / standard group boxes.
  int customizeControls() const;
  /// 1 when the selected skin asks for standard group boxes; 0, also without a selection.
  int standardGroupBoxes() const;
  /// The selected skin's colours, else the system colours (button face; button text).
  unsigned long getDialogColor() const;
  /// The selected skin's button text colour, else the system's button text colour.
  unsigned long getButtonTextColor() const;
  /// The selected skin's group-box text colour, else the system's button text colour.
  unsigned long getGroupBoxTextColor() const;
  /// 1 and the colour when the selected skin gives a tool-bar text colour; else 0.
  int getToolBarTextColor(unsigned long& colour) const;
  /// The selected skin's folder with `a` and then `b` appended; the application folder without
  /// a selection.
  AFilePath getImagePath(const AString& a, const AString& b) const;
  /// The selected skin's image for (a, b) (ASkin::getImage, with the stand-by image
  /// dummy_icon.png of the skins folder); null without a selection. Owned by the skin.
  Gdiplus::Bitmap* getImage(const AString& a, const AString& b);

  /// The string value "defaultskin" of the key "Software\Corvane\Varnel-<version>\Settings"
  /// of HKEY_CURRENT_USER when it is at most 1,024 bytes; else empty.
  static AString readDefaultSkinFromRegistry(int version);
  /// Sets "defaultskin" to `name` in that key when the key exists (it is not created); failures
  /// are silent.
  static void writeDefaultSkinToRegistry(int version, const AString& name);

  /// The SkinInfo record of `skin` (what selectSkin hands to the plug-in). A folder path longer
  /// than 259 units is left empty rather than cut.
  static SkinInfo makeSkinInfo(const ASkin& skin);

 private:
  ASkinManager();
  ASkin* selected() const { return m_selected; }

  AFilePath m_skinsFolder;
  ASkin* m_selected = nullptr;
  zr::platform::PluginLibrary m_plugin;
  void (*m_setSkinInfo)(SkinInfo*) = nullptr;
};

// SingletonEx<ASkinManager>::GetInstance(), for code that names the singleton base, is defined in
// libzrutil-ui, so that every module reaches the one manager kept there (the template's own
// definition would keep a second one in each calling module). Doxygen cannot place an explicit
// specialisation of a member, so it stays out of the reference; ASkinManager::GetInstance and
// ZRGetSkinManager say it.
/// \cond
template <>
ZR_UI_API ASkinManager& SingletonEx<ASkinManager>::GetInstance();
/// \endcond

/// The process's skin manager (made on first use): the one ASkinManager::GetInstance and
/// SingletonEx<ASkinManager>::GetInstance return, whatever module asks.
ZR_UI_API ASkinManager* ZRGetSkinManager();

/// Two background colours of the application's style: the palette's window colour and its
/// dark colour, with solid brushes of them. Both are 0 (black) until SetTheme is called. GUI
/// thread only.
/// \ingroup layer_ui
class ZR_UI_API ThemeManager {
 public:
  /// Recomputes the colours from the application's current style and palette, and the brushes.
  static void SetTheme();
  /// The palette's window colour as a COLORREF, as of the last SetTheme.
  static unsigned long GetThemeBackgroundColor();
  /// The palette's dark colour as a COLORREF, as of the last SetTheme.
  static unsigned long GetThemeBackgroundDarkColor();
  /// Solid brushes of the two colours, owned by the library.
  static const QBrush& GetThemeBackgroundBrush();
  /// The solid brush of the dark colour, owned by the library.
  static const QBrush& GetThemeBackgroundDarkBrush();
};
