// The ink table, the extra inks of Colors.ini, the crude colour conversions and the regmark
// layer test.
#include "zrutil/docscan/CvColors.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "zrutil/archive/AFilePath.h"
#include "zrutil/docscan/internal/ColorsIni.h"

namespace {

constexpr ZRCvInk kBuiltIn[] = {
    {0, "Cyan", 0xFFFF00},          {1, "Magenta", 0xFF00FF},
    {2, "Yellow", 0x00FFFF},        {3, "Black", 0x000000},
    {4, "LCyan", 0xFFFF7F},         {5, "LMagenta", 0xFF7FFF},
    {6, "Green", 0x00FF00},         {7, "Orange", 0x007FFF},
    {8, "Gray", 0x7F7F7F},          {9, "Red", 0x0000FF},
    {10, "Blue", 0xFF0000},         {11, "White", 0xFFFFFF},
    {15, "MCyan", 0xFFFF40},        {16, "MMagenta", 0xFF40FF},
    {17, "Process_Red", 0x0000FF},  {18, "Process_Green", 0x00FF00},
    {19, "Process_Blue", 0xFF0000}, {20, "LBlack", 0xC0C0C0},
    {21, "LYellow", 0x007F7F},      {22, "MBlack", 0x808080},
};

// The library-wide extra table. Entries are only ever added while it is empty, so once it
// holds one it no longer changes and the names handed out stay valid.
std::mutex& extraMutex() {
  // A function-local static is built on the first call, which the language makes thread-safe, so
  // the mutex exists before any lookup can lock it.
  static std::mutex m;
  return m;
}

zr::detail::ColorTable& extraTable() {
  static zr::detail::ColorTable table;
  return table;
}

// Loads the table when it is empty; the caller holds extraMutex().
const zr::detail::ColorTable& loadedExtraTable() {
  zr::detail::ColorTable& table = extraTable();
  // Emptiness is judged by the names alone: a file that is missing or gives no usable line leaves
  // the table empty, and the next lookup reads the file again.
  if (table.names.empty()) {
    AString path = AFilePath().GetApplDir();
    path += u"/AppData/Colors.ini";
    zr::detail::readColorsIni(path.GetString(), table);
  }
  return table;
}

}  // namespace

const ZRCvInk* GetCvBuiltInColors(int& count) {
  count = static_cast<int>(std::size(kBuiltIn));
  return kBuiltIn;
}

const char* GetCvColorName(int index) {
  for (const ZRCvInk& ink : kBuiltIn) {
    if (ink.index == index) return ink.name;
  }
  // The lock is taken only when the built-in table misses, so built-in inks are found without
  // touching the mutex or the file.
  std::lock_guard<std::mutex> lock(extraMutex());
  const zr::detail::ColorTable& table = loadedExtraTable();
  for (size_t i = 0; i < table.indexes.size(); ++i) {
    if (table.indexes[i] == index) return table.names[i].c_str();
  }
  return "";
}

unsigned long GetCvColorValue(const char* name) {
  if (!name) return 0;
  for (const ZRCvInk& ink : kBuiltIn) {
    if (std::strcmp(ink.name, name) == 0) return ink.colour;
  }
  std::lock_guard<std::mutex> lock(extraMutex());
  const zr::detail::ColorTable& table = loadedExtraTable();
  for (size_t i = 0; i < table.names.size(); ++i) {
    // Going through unsigned int keeps 32 bits: a stored -1 becomes 0xFFFFFFFF rather than being
    // sign-extended to every bit of a 64-bit unsigned long.
    if (table.names[i] == name) return static_cast<unsigned int>(table.colours[i]);
  }
  return 0;
}

void ReadMoreColors(std::vector<std::string>& names, std::vector<int>& indexes,
                    std::vector<int>& colours, std::vector<int>& extra1, std::vector<int>& extra2) {
  // Copying under the lock and moving the columns out after it is released keeps the lock short
  // and leaves the shared table untouched.
  zr::detail::ColorTable copy;
  {
    std::lock_guard<std::mutex> lock(extraMutex());
    copy = loadedExtraTable();
  }
  names = std::move(copy.names);
  indexes = std::move(copy.indexes);
  colours = std::move(copy.colours);
  extra1 = std::move(copy.extra1);
  extra2 = std::move(copy.extra2);
}

unsigned int DummyCMYK2RGB(unsigned int cmyk) {
  // min keeps the unsigned subtraction from wrapping: with C 100, M 0, Y 0, K 200, C + K = 300 is
  // clamped to 255, so R = 0, while G = B = 255 - 200 = 55.
  const unsigned c = cmyk & 0xFF, m = (cmyk >> 8) & 0xFF, y = (cmyk >> 16) & 0xFF,
                 k = (cmyk >> 24) & 0xFF;
  const unsigned r = 255 - std::min(c + k, 255u), g = 255 - std::min(m + k, 255u),
                 b = 255 - std::min(y + k, 255u);
  return r | (g << 8) | (b << 16);
}

unsigned int DummyRGB2CMYK(unsigned int rgb) {
  unsigned c = 255 - (rgb & 0xFF), m = 255 - ((rgb >> 8) & 0xFF), y = 255 - ((rgb >> 16) & 0xFF);
  // K is the smallest of the three, so the subtractions below never wrap: R 200, G 100, B 50 gives
  // C 55, M 155, Y 205, then K 55 and C 0, M 100, Y 150.
  const unsigned k = std::min({c, m, y});
  c -= k;
  m -= k;
  y -= k;
  return c | (m << 8) | (y << 16) | (k << 24);
}

int isRegmarkLayer(const AString& layerName) {
  static constexpr std::u16string_view kPrefixes[] = {u"KX regmark", u"KX barcode", u"KX Regmark",
                                                      u"KX Opts",    u"GC RegCM3",  u"GC Regmark",
                                                      u"GC CM3 UUID"};
  const std::u16string_view name = layerName.view();
  for (std::u16string_view prefix : kPrefixes) {
    // A name shorter than every prefix, the empty name included, matches none and gives 0.
    if (name.starts_with(prefix)) return 1;
  }
  return 0;
}
