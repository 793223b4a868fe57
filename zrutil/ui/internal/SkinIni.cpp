// The skin.ini reader.
#include "zrutil/ui/internal/SkinIni.h"

#include "zrutil/archive/internal/TextLines.h"
#include "zrutil/platform/os/FileSystem.h"

namespace zr::detail {

namespace {

// A blank is a space or any character from tab to carriage return, which covers line feed,
// vertical tab and form feed.
bool isBlank(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// One number of a colour at `pos`: blanks, an optional '+', then decimal digits up to 255.
bool readComponent(std::u16string_view text, size_t& pos, unsigned& value) {
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  // At most one '+' is skipped; a '-' fails, because no digit follows the start.
  if (pos < text.size() && text[pos] == u'+') ++pos;
  const size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
    value = value * 10 + static_cast<unsigned>(text[pos] - u'0');
    // Checked after each digit: "256" fails at its third digit, while leading zeros, as in "0255",
    // still read as 255.
    if (value > 255) return false;
    ++pos;
  }
  // False when no digit was read, for example for "+" alone or an empty field.
  return pos != start;
}

bool startsWith(std::u16string_view line, std::u16string_view key) {
  return line.substr(0, key.size()) == key;
}

}  // namespace

// Trace "10, 20,30x": 10 is read, then ',' and " 20", then ',' and "30"; the trailing "x" is never
// looked at. A blank before a comma fails, because the comma must follow the digits directly.
bool parseSkinColor(std::u16string_view text, COLORREF& colour) {
  unsigned rgb[3] = {};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != u',') return false;
      ++pos;
    }
    if (!readComponent(text, pos, rgb[i])) return false;
  }
  // The colour is written only when all three components have read.
  colour = RGB(static_cast<BYTE>(rgb[0]), static_cast<BYTE>(rgb[1]), static_cast<BYTE>(rgb[2]));
  return true;
}

void parseSkinIniLine(std::u16string_view line, SkinSettings& s) {
  static constexpr std::u16string_view kName = u"skin_name=";
  static constexpr std::u16string_view kCustom = u"custom_controls=";
  static constexpr std::u16string_view kStandard = u"standard_groupbox=";
  struct ColourKey {
    std::u16string_view key;
    COLORREF SkinSettings::*colour;
    SkinSetting bit;
  };
  static constexpr ColourKey kColours[] = {
      {u"dialog_background=", &SkinSettings::dialogBackground, kSkinDialogBackground},
      {u"button_text_color=", &SkinSettings::buttonText, kSkinButtonText},
      {u"group_box_text_color=", &SkinSettings::groupBoxText, kSkinGroupBoxText},
      {u"toolbar_text_color=", &SkinSettings::toolBarText, kSkinToolBarText},
  };
  if (startsWith(line, kName)) {
    s.name = line.substr(kName.size());
  } else if (startsWith(line, kCustom)) {
    // The value is compared exactly, so "True" or "true " give false, yet the key still counts as
    // given.
    s.customControls = line.substr(kCustom.size()) == u"true";
    s.given |= kSkinCustomControls;
  } else if (startsWith(line, kStandard)) {
    s.standardGroupBox = line.substr(kStandard.size()) == u"true";
    s.given |= kSkinStandardGroupBox;
  } else {
    for (const ColourKey& c : kColours) {
      if (!startsWith(line, c.key)) continue;
      // A colour that does not read leaves both the field and its bit unchanged; the return ends
      // the search at the first key that matches.
      if (parseSkinColor(line.substr(c.key.size()), s.*c.colour)) s.given |= c.bit;
      return;
    }
  }
}

// joinPath(u"a", u"b") gives "a/b", joinPath(u"a/", u"b") gives "a/b", and joinPath(u"", u"b")
// gives "b".
std::u16string joinPath(std::u16string_view base, std::u16string_view component) {
  std::u16string path(base);
  if (!path.empty() && path.back() != u'/') path += u'/';
  path += component;
  return path;
}

// A null path returns the initial settings.
SkinSettings readSkinIni(const char16_t* path) {
  SkinSettings settings;
  if (!path) return settings;
  // Only a regular file: a link to a device or a pipe would block or never end.
  std::string real;
  // realPath resolves links first, so the type checked is that of the final target.
  auto type = zr::platform::FileSystem::EntryType::Other;
  if (zr::platform::FileSystem::realPath(zr::platform::FileSystem::toNative(path), real) != 0 ||
      !zr::platform::FileSystem::entryType(real, type) ||
      type != zr::platform::FileSystem::EntryType::File) {
    return settings;
  }
  // The resolved path is the one opened, so the file whose type was checked is the file that is
  // read.
  TextLines lines(zr::platform::FileSystem::fromNative(real).c_str(), kSkinIniMaxLine);
  std::u16string line;
  for (TextLines::Result r; (r = lines.next(line)) != TextLines::kEnd;) {
    // Any result other than a line is passed over, and reading continues until kEnd.
    if (r == TextLines::kLine && !line.empty()) parseSkinIniLine(line, settings);
  }
  return settings;
}

}  // namespace zr::detail
