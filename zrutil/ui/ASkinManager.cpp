// The skin manager: finding the skins, the selection and its questions, the default skin in the
// registry, the plug-in's notification; and the theme colours.
#include "zrutil/ui/ASkinManager.h"

#include <QApplication>
#include <QPalette>
#include <bit>
#include <cstring>
#include <vector>

#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/win/Registry.h"
#include "zrutil/ui/internal/SkinIni.h"
#include "zrutil/ui/internal/SystemColors.h"

static_assert(std::endian::native == std::endian::little,
              "SkinInfo is handed to the plug-in in the machine's byte order, which must be "
              "little-endian");

ZR_IMPLEMENT_CLASS_NAME(ASkinManager)

namespace {

// This is the application folder followed by "/AppData/Skins".
AString applicationSkinsFolder() {
  AString path = AFilePath().GetApplDir();
  path += u"/AppData/Skins";
  return path;
}

std::u16string_view folderText(const AFilePath& path) {
  return static_cast<const AString&>(path).view();
}

// `to_string` yields ASCII digits (and '-' for a negative version), so widening each byte to
// `char16_t` is exact. Version 9 gives a key ending in "-9\Settings".
std::u16string settingsKey(int version) {
  const std::string number = std::to_string(version);
  return u"Software\\Corvane\\Varnel-" + std::u16string(number.begin(), number.end()) +
         u"\\Settings";
}

}  // namespace

ASkinManager::ASkinManager() : ASkinManager(applicationSkinsFolder(), "libCvCustButton.so") {}

// Skins are appended in the order `List` returns the names, each allocated with `new` and held by
// the list.
ASkinManager::ASkinManager(const AFilePath& skinsFolder, const std::string& pluginName)
    : AObList(1), m_skinsFolder(skinsFolder) {
  AStringArray names;
  if (m_skinsFolder.isDirectory() && m_skinsFolder.List(names, 1)) {
    for (int i = 0; i < names.GetSize(); ++i) {
      // Folders only (a link to a folder counts, as a junction does on Windows); a dangling or
      // looping link is no folder.
      const AFilePath folder(
          AString(zr::detail::joinPath(folderText(m_skinsFolder), names.GetAt(i).view())));
      if (folder.isDirectory()) AddTail(new ASkin(folder));
    }
  }
  m_plugin = zr::platform::PluginLibrary(pluginName);
  // When the library or its symbol is missing, selectSkin relies on this pointer being null and
  // skips the notification.
  m_setSkinInfo = reinterpret_cast<void (*)(SkinInfo*)>(m_plugin.symbol("setSkinInfo"));
}

// The function pointer is cleared and the library unloaded in this body. The skins themselves go
// afterwards, when the list base is destroyed.
ASkinManager::~ASkinManager() {
  m_setSkinInfo = nullptr;
  m_plugin = zr::platform::PluginLibrary();
  m_selected = nullptr;
}

// The first match wins among equal names. An unknown name keeps the earlier selection, and that
// skin's SkinInfo is still sent to the plug-in again.
void ASkinManager::selectSkin(const AString& name) {
  for (POSITION pos = GetHeadPosition(); pos;) {
    auto* skin = static_cast<ASkin*>(GetNext(pos));
    if (skin->getName() == name) {
      m_selected = skin;
      break;
    }
  }
  if (m_selected && m_setSkinInfo) {
    SkinInfo info = makeSkinInfo(*m_selected);
    m_setSkinInfo(&info);
  }
}

AString ASkinManager::getSelectedSkin() const {
  return m_selected ? m_selected->getName() : AString();
}

// `names` is appended to, not cleared, so the result is 1 whenever the array ends up non-empty,
// even with no skins.
int ASkinManager::getSkinList(AStringArray& names, AString& selectedName) const {
  for (POSITION pos = GetHeadPosition(); pos;) {
    names.Add(static_cast<const ASkin*>(GetNext(pos))->getName());
  }
  if (m_selected) selectedName = m_selected->getName();
  return names.GetSize() > 0 ? 1 : 0;
}

// The comparison is exact against the folder's last path component, not the full path.
AString ASkinManager::folderToDisplayName(const AString& folder) const {
  for (POSITION pos = GetHeadPosition(); pos;) {
    const auto* skin = static_cast<const ASkin*>(GetNext(pos));
    AString last;
    skin->getFolder().getFileName(last);
    if (last == folder) return skin->getName();
  }
  return AString();
}

AFilePath ASkinManager::getSkinFolder() const {
  return m_selected ? m_selected->getFolder() : AFilePath();
}

int ASkinManager::customizeControls() const {
  return m_selected && m_selected->customControls() ? 1 : 0;
}

int ASkinManager::standardGroupBoxes() const {
  return m_selected && m_selected->standardGroupBoxes() ? 1 : 0;
}

// `c` is returned only when the skin gave the colour; otherwise the system button face is used.
unsigned long ASkinManager::getDialogColor() const {
  COLORREF c = 0;
  if (m_selected && m_selected->getDialogColor(c)) return c;
  return zr::detail::systemColor(zr::detail::kColor3DFace);
}

unsigned long ASkinManager::getButtonTextColor() const {
  COLORREF c = 0;
  if (m_selected && m_selected->getButtonTextColor(c)) return c;
  return zr::detail::systemColor(zr::detail::kColorBtnText);
}

unsigned long ASkinManager::getGroupBoxTextColor() const {
  COLORREF c = 0;
  if (m_selected && m_selected->getGroupBoxTextColor(c)) return c;
  return zr::detail::systemColor(zr::detail::kColorBtnText);
}

// `colour` is left untouched when 0 is returned.
int ASkinManager::getToolBarTextColor(unsigned long& colour) const {
  COLORREF c = 0;
  if (!m_selected || !m_selected->getToolBarTextColor(c)) return 0;
  colour = c;
  return 1;
}

// The path is only built, never checked for existence.
AFilePath ASkinManager::getImagePath(const AString& a, const AString& b) const {
  if (!m_selected) return AFilePath();
  return AFilePath(AString(zr::detail::joinPath(
      zr::detail::joinPath(folderText(m_selected->getFolder()), a.view()), b.view())));
}

// The stand-by path is rebuilt from the skins folder on each call.
Gdiplus::Bitmap* ASkinManager::getImage(const AString& a, const AString& b) {
  if (!m_selected) return nullptr;
  const AFilePath standby(
      AString(zr::detail::joinPath(folderText(m_skinsFolder), u"dummy_icon.png")));
  return m_selected->getImage(a, b, standby);
}

AString ASkinManager::readDefaultSkinFromRegistry(int version) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, settingsKey(version).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return AString();
  }
  unsigned type = REG_NONE;
  std::vector<unsigned char> data;
  const LSTATUS status = zr::platform::queryValue(key, u"defaultskin", type, data);
  RegCloseKey(key);
  // The 1,024-byte limit allows at most 512 UTF-16 units; a value of another type gives an empty
  // name.
  if (status != ERROR_SUCCESS || type != REG_SZ || data.size() > 1024) return AString();
  // UTF-16 little-endian up to the first NUL (the stored terminator); a last odd byte is dropped.
  std::u16string name;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    // Bytes 'B',0,'l',0,'u',0,'e',0,0,0 give "Blue", with the low byte first.
    const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    name.push_back(unit);
  }
  return AString(name);
}

// The key is only opened, never created, so a missing key silently writes nothing.
void ASkinManager::writeDefaultSkinToRegistry(int version, const AString& name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, settingsKey(version).c_str(), 0, KEY_WRITE, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  std::vector<unsigned char> data;
  data.reserve((static_cast<size_t>(name.GetLength()) + 1) * 2);
  for (char16_t unit : name.view()) {
    data.push_back(static_cast<unsigned char>(unit & 0xFF));
    data.push_back(static_cast<unsigned char>(unit >> 8));
  }
  // The stored size includes the two-byte terminator, so "Blue" is written as 10 bytes.
  data.push_back(0);
  data.push_back(0);
  RegSetValueEx(key, u"defaultskin", 0, REG_SZ, data.data(), static_cast<unsigned>(data.size()));
  RegCloseKey(key);
}

SkinInfo ASkinManager::makeSkinInfo(const ASkin& skin) {
  SkinInfo info;
  // Zeroing first leaves every unwritten unit of `folder` as NUL. Because the copy happens only
  // below 260 units, at least the last unit stays 0 and the path is always terminated.
  std::memset(&info, 0, sizeof info);
  const AString folder = skin.getFolder().GetFullPath();
  const std::u16string_view text = folder.view();
  if (text.size() < std::size(info.folder)) {
    std::copy(text.begin(), text.end(), info.folder);
  }
  info.customControls = skin.customControls() ? 1 : 0;
  info.standardGroupBox = skin.standardGroupBoxes() ? 1 : 0;
  COLORREF c = 0;
  // `c` is shared by the three getters. Each getter writes it only when it returns true, and a
  // stale value is never used because the flag then selects the system colour.
  info.noDialogBackground = skin.getDialogColor(c) ? 0 : 1;
  info.dialogBackground =
      info.noDialogBackground ? zr::detail::systemColor(zr::detail::kColor3DFace) : c;
  info.noButtonText = skin.getButtonTextColor(c) ? 0 : 1;
  info.buttonText = info.noButtonText ? zr::detail::systemColor(zr::detail::kColorBtnText) : c;
  info.noGroupBoxText = skin.getGroupBoxTextColor(c) ? 0 : 1;
  info.groupBoxText = info.noGroupBoxText ? zr::detail::systemColor(zr::detail::kColorBtnText) : c;
  return info;
}

// The one instance of the process, in this library's SingletonEx storage (see the header).
template <>
ASkinManager& SingletonEx<ASkinManager>::GetInstance() {
  // This definition is compiled into this library, so every module shares the one `instance()`
  // kept here.
  return instance();
}

ASkinManager& ASkinManager::GetInstance() {
  return SingletonEx<ASkinManager>::GetInstance();
}

ASkinManager* ZRGetSkinManager() {
  return &ASkinManager::GetInstance();
}

// ---- ThemeManager ----

namespace {

struct Theme {
  COLORREF background = 0;
  COLORREF dark = 0;
  QBrush backgroundBrush{QColor(0, 0, 0)};
  QBrush darkBrush{QColor(0, 0, 0)};
};

// The function-local static is built on first use, with black values until SetTheme runs.
Theme& theme() {
  static Theme t;
  return t;
}

QColor fromColorRef(COLORREF c) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

}  // namespace

// The brushes are built from the COLORREF values rather than the palette colours, so each brush
// matches its getter exactly and is opaque.
void ThemeManager::SetTheme() {
  // The application's palette: the style's standard palette unless the application set its own.
  const QPalette palette = QApplication::palette();
  Theme& t = theme();
  t.background = zr::detail::toColorRef(palette.color(QPalette::Window));
  t.dark = zr::detail::toColorRef(palette.color(QPalette::Dark));
  t.backgroundBrush = QBrush(fromColorRef(t.background));
  t.darkBrush = QBrush(fromColorRef(t.dark));
}

unsigned long ThemeManager::GetThemeBackgroundColor() {
  return theme().background;
}

unsigned long ThemeManager::GetThemeBackgroundDarkColor() {
  return theme().dark;
}

const QBrush& ThemeManager::GetThemeBackgroundBrush() {
  return theme().backgroundBrush;
}

const QBrush& ThemeManager::GetThemeBackgroundDarkBrush() {
  return theme().darkBrush;
}
