// ZRMessageBox: the library's way of asking or telling the user something, for texts in any of
// the library's string forms or as string resources; ZRAutoMessageBox shows a message that
// closes itself. Every box goes through the installed zr::platform::MessageBoxPresenter.
//
//   if (ZRMessageBox(11703, 1) != 1) return 0;       // "File with same name exists. Overwrite?"
//   ZRMessageBox(u"Cutter not found", u"Plot", 0x10);
#pragma once
/// \file
/// \ingroup layer_core

#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/CString.h"

// Every form returns the code of the button chosen (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore,
// 6 Yes, 7 No, 10 Try Again, 11 Continue). `type` is the box's style: button set (type & 0xF),
// icon and default button (type & 0xF00). Its top bit (0x80000000) is cleared before the box is
// shown, so callers may set it without effect.

/// Shows `text` under `caption` in a box of style `type`; returns the button chosen.
ZR_API int ZRMessageBox(const AString& text, const AString& caption, unsigned int type);
/// The same with framework strings.
ZR_API int ZRMessageBox(const CString& text, const CString& caption, unsigned int type);
/// Null text or caption counts as empty.
ZR_API int ZRMessageBox(const char16_t* text, const char16_t* caption, unsigned int type);
/// Text and caption in UTF-8; null counts as empty.
ZR_API int ZRMessageBox(const char* text, const char* caption, unsigned int type);
/// Text in UTF-8, empty caption.
ZR_API int ZRMessageBox(const char* text, unsigned int type);
/// String resource `textId` (the host's module first, then the library's own texts) with the
/// application's title as caption (the program's short name while the library has no
/// application object). A text found in neither is not shown and answers 1 (OK).
ZR_API int ZRMessageBox(unsigned int textId, unsigned int type);

/// Shows `text` in a message window that closes itself after `seconds`; `caption` is used when
/// it is not empty (null counts as empty). Modal: returns when the window has closed, by itself
/// or earlier by the user.
ZR_API void ZRAutoMessageBox(unsigned int seconds, const char16_t* text, const char16_t* caption);
