// ACharMap: converts single characters between Apple's 8-bit Mac character sets and the
// Windows code pages, for text taken from files made on the Mac: Mac OS Roman with
// Windows-1252, Mac OS Central European with Windows-1250, Mac OS Cyrillic with Windows-1251.
//
//   unsigned short win = ACharMap::MacToWin(0x80, 1252);   // Mac 'Ä' -> 0xC4
//   unsigned short mac = ACharMap::WinToMac(win, 1252);    // back to 0x80
#pragma once
/// \file
/// \ingroup layer_host

#include "zrutil/platform/base/ZRExport.h"

/// Stateless and thread-safe: two functions over six fixed tables. Codes below 128 (shared
/// ASCII), codes above 255 and code pages other than 1250, 1251 and 1252 pass unchanged. A
/// character the target set lacks becomes a look-alike where one is close, else '?' (0x3F).
/// \ingroup layer_host
class ZR_API ACharMap {
 public:
  /// `ch` in the Mac set paired with Windows code page `codePage`, as a code of that page.
  static unsigned short MacToWin(unsigned short ch, unsigned short codePage);
  /// `ch` in Windows code page `codePage`, as a code of the paired Mac set.
  static unsigned short WinToMac(unsigned short ch, unsigned short codePage);
};
