// Skins: skin.ini lines, the skins folder scan, the selection and its questions, the plug-in's
// SkinInfo records, images with the stand-by image and bounds, the default skin in the registry,
// and the theme colours.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/platform/win/Registry.h"
#include "zrutil/ui/ASkinManager.h"
#include "zrutil/ui/internal/SkinIni.h"
#include "zrutil/ui/internal/SystemColors.h"

namespace {

namespace fs = std::filesystem;
using zr::detail::SkinSettings;

// Converts a UTF-8 string to the UTF-16 text the library's char16_t APIs take, through AString;
// the tests use it for paths and skin.ini lines.
std::u16string u16(const std::string& s) {
  return AString::fromUtf8(s).toU16String();
}

// Parent folders are made first, so one call can place a file deep in a new skin tree. Binary mode
// keeps "\r\n" as written, so the ini reader sees those exact bytes.
void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Fills an ARGB32 image of the given size with one colour and saves it as PNG. A failed save fails
// the test.
void writePng(const std::string& path, int w, int h, QRgb colour) {
  fs::create_directories(fs::path(path).parent_path());
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// A PNG signature and IHDR chunk (with its right CRC) that claim width x height, and no pixels.
std::string pngHeaderClaiming(uint32_t width, uint32_t height) {
  // Splits a value into four bytes, most significant first, as PNG stores its integers; 0x00010203
  // gives the bytes 00 01 02 03.
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  // The chunk is its four-byte type followed by 13 data bytes: width, height and five fixed bytes.
  // The CRC below covers this whole string but not the length field.
  const std::string chunk = "IHDR" + be32(width) + be32(height) + std::string("\x08\x06\0\0\0", 5);
  // Bitwise CRC-32 as PNG uses it: the register starts at all ones, and its final value is
  // inverted when it is appended.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : chunk) {
    crc ^= c;
    // 0u - (crc & 1) is all ones when the low bit is set and zero when it is not, so the
    // polynomial is XORed in only for odd registers, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  // Signature, data length 13 (4 + 4 + 5), chunk, CRC. No pixel chunk follows, so a reader gets a
  // valid size claim and no image data.
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + chunk + be32(~crc);
}

// The colours expected when a skin gives none: the application palette's Button and ButtonText
// roles, passed through the same conversion the library uses. The tests therefore hold whatever
// the platform palette is.
COLORREF systemFace() {
  return zr::detail::toColorRef(QGuiApplication::palette().color(QPalette::Button));
}
COLORREF systemButtonText() {
  return zr::detail::toColorRef(QGuiApplication::palette().color(QPalette::ButtonText));
}

// ZRUTIL_TEST_PLUGIN_DIR comes from the build. The variant picks one build of the test plug-in,
// such as "good" or "noexport".
std::string pluginPath(const char* variant) {
  return std::string(ZRUTIL_TEST_PLUGIN_DIR) + "/" + variant + "/libCvCustButton.so";
}

// Each line goes into a fresh SkinSettings. `given` collects a bit for every key whose value was
// accepted, and the other fields show what that value set.
TEST(SkinIniTest, LinesByKeyOrder) {
  struct Row {
    std::string line;
    unsigned given;
    bool custom, standard;
    COLORREF dialog, button, group, toolbar;
  };
  // What an untouched SkinSettings holds, going by the rows that change nothing.
  const COLORREF kD = 0xE4E4E4, kB = 0xFFFFFF, kG = 0, kT = 0xFFFFFF;
  // A colour is read as R,G,B into a COLORREF with red in the low byte: 10,20,30 gives 0x1E140A.
  // Spaces after '=' and after commas are allowed, and trailing text is ignored. A boolean counts
  // only for exactly "true", yet a line with "true " or "TRUE" still sets the key's bit in
  // `given`.
  const Row rows[] = {
      {"custom_controls=true", zr::detail::kSkinCustomControls, true, false, kD, kB, kG, kT},
      {"custom_controls=true ", zr::detail::kSkinCustomControls, false, false, kD, kB, kG, kT},
      {"custom_controls=TRUE", zr::detail::kSkinCustomControls, false, false, kD, kB, kG, kT},
      {"standard_groupbox=true", zr::detail::kSkinStandardGroupBox, false, true, kD, kB, kG, kT},
      {"dialog_background=10,20,30", zr::detail::kSkinDialogBackground, false, false, 0x1E140A, kB,
       kG, kT},
      {"dialog_background= 1, 2, 3 trailing", zr::detail::kSkinDialogBackground, false, false,
       0x030201, kB, kG, kT},
      {"button_text_color=255,0,0", zr::detail::kSkinButtonText, false, false, kD, 0x0000FF, kG,
       kT},
      {"group_box_text_color=0,0,255", zr::detail::kSkinGroupBoxText, false, false, kD, kB,
       0xFF0000, kT},
      {"toolbar_text_color=1,1,1", zr::detail::kSkinToolBarText, false, false, kD, kB, kG,
       0x010101},
      // Broken numbers change nothing.
      {"dialog_background=10,20", 0, false, false, kD, kB, kG, kT},
      {"dialog_background=10;20;30", 0, false, false, kD, kB, kG, kT},
      {"dialog_background=256,0,0", 0, false, false, kD, kB, kG, kT},
      {"dialog_background=-1,0,0", 0, false, false, kD, kB, kG, kT},
      {"dialog_background=99999999999999999999,0,0", 0, false, false, kD, kB, kG, kT},
      {"dialog_background=10 ,20,30", 0, false, false, kD, kB, kG, kT},
      {" dialog_background=10,20,30", 0, false, false, kD, kB, kG, kT},
      {"unknown=1,2,3", 0, false, false, kD, kB, kG, kT},
  };
  // SCOPED_TRACE is placed after the parse but still labels every EXPECT below it with the line
  // being tested.
  for (const Row& row : rows) {
    SkinSettings s;
    zr::detail::parseSkinIniLine(u16(row.line), s);
    SCOPED_TRACE(row.line);
    EXPECT_EQ(s.given, row.given);
    EXPECT_EQ(s.customControls, row.custom);
    EXPECT_EQ(s.standardGroupBox, row.standard);
    EXPECT_EQ(s.dialogBackground, row.dialog);
    EXPECT_EQ(s.buttonText, row.button);
    EXPECT_EQ(s.groupBoxText, row.group);
    EXPECT_EQ(s.toolBarText, row.toolbar);
  }
}

TEST(SkinIniTest, FileWithEmptyLinesLongLinesAndRepeatedKeys) {
  ScratchDir scratch;
  const std::string path = scratch.at("skin.ini");
  // Empty lines at the start and between, CR LF ends, a later line winning, a broken later
  // colour leaving the earlier one, and an over-long line (whose tail would look like a key)
  // skipped whole.
  writeFile(path,
            "\n\n\r\nskin_name=Ocean Blue\r\n\ncustom_controls=true\n"
            "custom_controls=false\ndialog_background=1,2,3\ndialog_background=x\n" +
                std::string(1100, 'x') + "toolbar_text_color=9,9,9\n" + "skin_name=Ocean\n");
  // The name comes from the last skin_name line. The later custom_controls=false wins, and
  // dialog_background stays 1,2,3 because "x" is rejected. The toolbar key at the tail of the
  // 1,100-character line is never read.
  const SkinSettings s = zr::detail::readSkinIni(u16(path).c_str());
  EXPECT_EQ(s.name, u"Ocean");
  EXPECT_FALSE(s.customControls);
  EXPECT_EQ(s.dialogBackground, 0x030201u);
  // skin_name sets no bit. custom_controls keeps its bit even though its final value is false.
  EXPECT_EQ(s.given, unsigned{zr::detail::kSkinCustomControls | zr::detail::kSkinDialogBackground});

  // Not a regular file: the initial values, at once.
  for (const char* special : {"/dev/zero", "/dev/null"}) {
    // special + 5 skips "/dev/", so the links are named "linkzero" and "linknull".
    const std::string link = scratch.at(std::string("link") + (special + 5));
    // A link to a character device. Reading /dev/zero would never reach an end, so the reader has
    // to turn down anything that is not a regular file before it reads.
    fs::create_symlink(special, link);
    const SkinSettings none = zr::detail::readSkinIni(u16(link).c_str());
    EXPECT_EQ(none.given, 0u);
    EXPECT_TRUE(none.name.empty());
  }
  // A folder path gives the initial values as well.
  EXPECT_EQ(zr::detail::readSkinIni(u16(scratch.path()).c_str()).given, 0u);
}

// A skins folder with two skins, a folder without skin.ini, a file, and links of every kind.
class SkinManagerTest : public ::testing::Test {
 protected:
  // Builds a Skins tree with two real skins, a folder without skin.ini, a loose file, a loop link,
  // a dangling link and a link to a file.
  void SetUp() override {
    skins = scratch.at("AppData/Skins");
    writeFile(skins + "/blue/skin.ini",
              "skin_name=Blue\ncustom_controls=true\nstandard_groupbox=true\n"
              "dialog_background=10,20,30\nbutton_text_color=1,2,3\n"
              "group_box_text_color=4,5,6\ntoolbar_text_color=7,8,9\n");
    writeFile(skins + "/plain/skin.ini", "skin_name=Plain\n");
    fs::create_directories(skins + "/nameless");
    writeFile(skins + "/notes.txt", "skin_name=NotASkin\n");
    // A scan that descended through this link would come back to the same folder over and over.
    // The scan test shows it listed once, as a folder with no name.
    fs::create_symlink(skins, skins + "/loop");  // a link back to the skins folder itself
    fs::create_symlink(skins + "/missing", skins + "/dangling");
    fs::create_symlink(skins + "/blue/skin.ini", skins + "/filelink");
  }

  // `selected` starts with a marker value so that callers can tell whether getSkinList wrote to
  // it. Only the list is returned.
  std::vector<std::u16string> names(const ASkinManager& m) {
    AStringArray list;
    AString selected(u"untouched");
    m.getSkinList(list, selected);
    std::vector<std::u16string> out;
    for (int i = 0; i < list.GetSize(); ++i) out.push_back(list.GetAt(i).toU16String());
    return out;
  }

  ScratchDir scratch;
  std::string skins;
};

// ZRUTIL_APPDIR points at the scratch folder. With no skin selected, getSkinFolder gives that
// folder, and every colour query falls back to the system palette.
TEST_F(SkinManagerTest, NoSkinsFolder) {
  ScopedEnv appdir("ZRUTIL_APPDIR", scratch.path().c_str());
  ASkinManager m(AFilePath(u16(scratch.at("nowhere/Skins")).c_str()), "");
  AStringArray list;
  AString selected(u"kept");
  EXPECT_EQ(m.getSkinList(list, selected), 0);
  EXPECT_EQ(list.GetSize(), 0);
  EXPECT_EQ(selected, u"kept");
  EXPECT_EQ(m.getDialogColor(), systemFace());
  EXPECT_EQ(m.getButtonTextColor(), systemButtonText());
  EXPECT_EQ(m.getGroupBoxTextColor(), systemButtonText());
  unsigned long colour = 42;
  // With no tool-bar colour the query answers 0 and leaves its out-parameter as it was.
  EXPECT_EQ(m.getToolBarTextColor(colour), 0);
  EXPECT_EQ(colour, 42u);
  EXPECT_EQ(m.customizeControls(), 0);
  EXPECT_TRUE(m.getSkinFolder() == AFilePath(u16(scratch.path()).c_str()));
  EXPECT_EQ(m.getImage(u"a", u"b.png"), nullptr);
  m.selectSkin(u"Blue");
  EXPECT_TRUE(m.getSelectedSkin().IsEmpty());
}

TEST_F(SkinManagerTest, ScanSelectionAndQuestions) {
  ASkinManager m(AFilePath(u16(skins).c_str()), "");
  // Folders only (the link back to the folder is one, without skin.ini), in listing order.
  std::vector<std::u16string> found = names(m);
  // Sorted because the folder listing has no set order. The two empty names are "nameless" and
  // "loop"; the text file, the dangling link and the file link are left out.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::u16string>{u"", u"", u"Blue", u"Plain"}));

  AStringArray list;
  AString selected(u"untouched");
  m.selectSkin(u"Blue");
  // Once a skin is selected, getSkinList answers 1 and writes that skin's display name to
  // `selected`.
  EXPECT_EQ(m.getSkinList(list, selected), 1);
  EXPECT_EQ(selected, u"Blue");
  EXPECT_EQ(m.getSelectedSkin(), u"Blue");
  EXPECT_EQ(m.customizeControls(), 1);
  EXPECT_EQ(m.standardGroupBoxes(), 1);
  EXPECT_EQ(m.getDialogColor(), 0x1E140Au);
  EXPECT_EQ(m.getButtonTextColor(), 0x030201u);
  EXPECT_EQ(m.getGroupBoxTextColor(), 0x060504u);
  unsigned long colour = 0;
  EXPECT_EQ(m.getToolBarTextColor(colour), 1);
  EXPECT_EQ(colour, 0x090807u);
  // After selection the skin folder is the chosen skin's own folder, and getImagePath builds its
  // paths under it.
  EXPECT_TRUE(m.getSkinFolder() == AFilePath(u16(skins + "/blue").c_str()));
  EXPECT_EQ(AString(m.getImagePath(u"buttons", u"ok.png")),
            AString(u16(skins + "/blue/buttons/ok.png")));
  EXPECT_EQ(m.folderToDisplayName(u"blue"), u"Blue");
  // The lookup goes from folder name to display name, so passing the display name "Blue" gives an
  // empty result.
  EXPECT_TRUE(m.folderToDisplayName(u"Blue").IsEmpty());

  // An unknown name keeps the selection; the plain skin gives no colours: system ones, and no
  // tool-bar colour.
  m.selectSkin(u"blue");
  EXPECT_EQ(m.getSelectedSkin(), u"Blue");
  m.selectSkin(u"Plain");
  EXPECT_EQ(m.getDialogColor(), systemFace());
  EXPECT_EQ(m.getButtonTextColor(), systemButtonText());
  EXPECT_EQ(m.customizeControls(), 0);
  EXPECT_EQ(m.getToolBarTextColor(colour), 0);
}

TEST_F(SkinManagerTest, PluginReceivesTheRecordOnEverySelection) {
  // The "good" plug-in appends each SkinInfo it receives to the file named by
  // ZRUTIL_TEST_SKININFO_FILE.
  const std::string recordFile = scratch.at("records.bin");
  ScopedEnv record("ZRUTIL_TEST_SKININFO_FILE", recordFile.c_str());
  {
    ASkinManager m(AFilePath(u16(skins).c_str()), pluginPath("good"));
    m.selectSkin(u"Nobody");  // nothing selected: no call
    EXPECT_FALSE(fs::exists(recordFile));
    m.selectSkin(u"Blue");
    m.selectSkin(u"Unknown");  // keeps Blue and tells the plug-in again
    m.selectSkin(u"Plain");
  }
  const std::string bytes = readAll(recordFile);
  // Three records: Blue, Blue again after the unknown name, then Plain. The offsets take each
  // record as 552 bytes.
  ASSERT_EQ(bytes.size(), 3 * sizeof(SkinInfo));
  // The first two records are identical, because an unknown name re-sends the current skin.
  EXPECT_EQ(bytes.substr(0, 552), bytes.substr(552, 552));

  // Reads four bytes as a little-endian 32-bit value.
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  // The folder: UTF-16 little-endian, NUL-terminated, zeros after.
  const std::u16string folder = u16(skins + "/blue");
  // The loop runs to folder.size() inclusive, so it also checks the NUL terminator.
  for (size_t i = 0; i <= folder.size(); ++i) {
    const char16_t unit = i < folder.size() ? folder[i] : 0;
    ASSERT_EQ(uint8_t(bytes[2 * i]), unit & 0xFF);
    ASSERT_EQ(uint8_t(bytes[2 * i + 1]), unit >> 8);
  }
  // After the 520-byte folder field come eight 32-bit fields at offsets 520 to 548, which together
  // end the 552-byte record.
  const uint32_t blue[] = {1, 1, 0, 0, 0, 0x1E140A, 0x030201, 0x060504};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(u32(520 + 4 * i), blue[i]) << "field " << i;
  const uint32_t plain[] = {0, 0, 1, 1, 1, systemFace(), systemButtonText(), systemButtonText()};
  // The third record starts at byte 2 * 552 = 1104. Plain gives no colours, so it carries the
  // system colours.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(u32(2 * 552 + 520 + 4 * i), plain[i]) << "field " << i;
}

TEST_F(SkinManagerTest, PluginWithoutTheExportOrMissingIsIgnored) {
  const std::string recordFile = scratch.at("records.bin");
  ScopedEnv record("ZRUTIL_TEST_SKININFO_FILE", recordFile.c_str());
  // One plug-in lacks the export and the other path does not exist. Selection works in both cases,
  // and no record file appears.
  for (const std::string& plugin : {pluginPath("noexport"), scratch.at("libNone.so")}) {
    ASkinManager m(AFilePath(u16(skins).c_str()), plugin);
    m.selectSkin(u"Blue");
    EXPECT_EQ(m.getSelectedSkin(), u"Blue");
  }
  EXPECT_FALSE(fs::exists(recordFile));
}

TEST_F(SkinManagerTest, ImagesWithTheStandByImage) {
  writePng(skins + "/blue/buttons/ok.png", 4, 3, qRgb(255, 0, 0));
  writeFile(skins + "/blue/buttons/damaged.png", "\x89PNG\r\n\x1a\nnot really");
  // The header claims 100000 x 100000 pixels but holds no pixel data.
  writeFile(skins + "/blue/buttons/huge.png", pngHeaderClaiming(100000, 100000));
  // One pixel wider than Bitmap::kMaxSide. It decodes fine but is over the bound.
  writePng(skins + "/blue/buttons/wide.png", Gdiplus::Bitmap::kMaxSide + 1, 1, qRgb(0, 0, 0));
  ASkinManager m(AFilePath(u16(skins).c_str()), "");
  m.selectSkin(u"Blue");

  Gdiplus::Bitmap* ok = m.getImage(u"buttons", u"ok.png");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetWidth(), 4u);
  EXPECT_EQ(ok->GetHeight(), 3u);
  // A second call returns the same pointer, so the manager keeps the bitmap it made.
  EXPECT_EQ(m.getImage(u"buttons", u"ok.png"), ok);
  EXPECT_EQ(m.getImage(u"buttons", u"damaged.png"), nullptr);
  EXPECT_EQ(m.getImage(u"buttons", u"huge.png"), nullptr);
  EXPECT_EQ(m.getImage(u"buttons", u"wide.png"), nullptr) << "a readable image over the bound";

  // No stand-by image yet: null and nothing cached, so a later call finds the stand-by image.
  EXPECT_EQ(m.getImage(u"buttons", u"missing.png"), nullptr);
  // dummy_icon.png is looked for at the root of the Skins folder, not inside the selected skin's
  // folder.
  writePng(skins + "/dummy_icon.png", 2, 2, qRgb(0, 0, 255));
  Gdiplus::Bitmap* standby = m.getImage(u"buttons", u"missing.png");
  ASSERT_NE(standby, nullptr);
  EXPECT_EQ(standby->GetWidth(), 2u);
  // Once found, the stand-by image is returned again for the missing name.
  EXPECT_EQ(m.getImage(u"buttons", u"missing.png"), standby);
}

TEST(SkinManagerSingletonTest, OneManagerPerProcess) {
  EXPECT_EQ(ZRGetSkinManager(), ZRGetSkinManager());
  EXPECT_EQ(ZRGetSkinManager(), &ASkinManager::GetInstance());
  // Named through the base in this executable, a module apart from libzrutil-ui: still the
  // library's manager, not one made here.
  EXPECT_EQ(ZRGetSkinManager(), &SingletonEx<ASkinManager>::GetInstance());
}

TEST(SkinRegistryTest, DefaultSkinInTheSettingsKey) {
  ScratchDir scratch;
  // ZRUTIL_USER_REGISTRY points the registry calls at a file in the scratch folder, so the test
  // starts from an empty registry.
  ScopedEnv registry("ZRUTIL_USER_REGISTRY", scratch.at("registry.sqlite").c_str());
  EXPECT_TRUE(ASkinManager::readDefaultSkinFromRegistry(9).IsEmpty());
  ASkinManager::writeDefaultSkinToRegistry(9, u"Blue");  // the key is not created
  HKEY key = nullptr;
  EXPECT_EQ(
      RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Corvane\\Varnel-9\\Settings", 0, KEY_READ, &key),
      ERROR_FILE_NOT_FOUND);

  // The key is created here, and later writes go to its defaultskin value.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Corvane\\Varnel-9\\Settings", 0, nullptr,
                           0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASkinManager::writeDefaultSkinToRegistry(9, u"Ocean Blü");
  EXPECT_EQ(ASkinManager::readDefaultSkinFromRegistry(9), u"Ocean Blü");
  // The number forms part of the key path, so 10 reads a different key that does not exist.
  EXPECT_TRUE(ASkinManager::readDefaultSkinFromRegistry(10).IsEmpty());

  // Over 1,024 bytes, or not a string: empty.
  const std::u16string longName(513, u'x');
  ASkinManager::writeDefaultSkinToRegistry(9, AString(longName));
  EXPECT_TRUE(ASkinManager::readDefaultSkinFromRegistry(9).IsEmpty());
  const unsigned number = 7;
  // Storing a DWORD under the same value name makes the reader answer empty, as it does for any
  // value that is not a string.
  RegSetValueEx(key, u"defaultskin", 0, REG_DWORD, reinterpret_cast<const unsigned char*>(&number),
                4);
  EXPECT_TRUE(ASkinManager::readDefaultSkinFromRegistry(9).IsEmpty());
  RegCloseKey(key);
}

TEST(ThemeManagerTest, ColoursFollowTheApplicationPalette) {
  const QPalette saved = QGuiApplication::palette();
  QPalette palette = saved;
  // Window maps to the background colour and Dark to the dark one; 10,20,30 is expected as
  // 0x1E140A.
  palette.setColor(QPalette::Window, QColor(10, 20, 30));
  palette.setColor(QPalette::Dark, QColor(1, 2, 3));
  QGuiApplication::setPalette(palette);
  // SetTheme is called after each palette change, and the getters are then checked against the
  // palette it last read.
  ThemeManager::SetTheme();
  EXPECT_EQ(ThemeManager::GetThemeBackgroundColor(), 0x1E140Au);
  EXPECT_EQ(ThemeManager::GetThemeBackgroundDarkColor(), 0x030201u);
  EXPECT_EQ(ThemeManager::GetThemeBackgroundBrush().color(), QColor(10, 20, 30));
  EXPECT_EQ(ThemeManager::GetThemeBackgroundDarkBrush().color(), QColor(1, 2, 3));
  // The saved palette is put back and SetTheme is called again, so later tests see the normal
  // colours.
  QGuiApplication::setPalette(saved);
  ThemeManager::SetTheme();
  EXPECT_EQ(ThemeManager::GetThemeBackgroundColor(),
            zr::detail::toColorRef(saved.color(QPalette::Window)));
}

}  // namespace
