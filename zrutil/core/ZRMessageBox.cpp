// Message boxes: every form reduces to UTF-16 text and caption and goes to the installed
// presenter with the top bit of the style cleared.
#include "zrutil/core/ZRMessageBox.h"

#include <cstring>
#include <string>

#include "zrutil/platform/seams/MessageBoxPresenter.h"
#include "zrutil/platform/text/CodePage.h"
#include "zrutil/platform/text/StringResources.h"

using zr::platform::MessageBoxPresenter;

namespace {

// Cleared from every style before it reaches the presenter, so a caller that sets it gets the same
// box as one that does not.
constexpr unsigned kIgnoredStyleBit = 0x80000000u;

// Every overload ends here, so the presenter only ever sees UTF-16 strings and a style without the
// top bit.
int present(const std::u16string& text, const std::u16string& caption, unsigned type) {
  return MessageBoxPresenter::current()->show(text, caption, type & ~kIgnoredStyleBit);
}

// Null gives an empty string; otherwise strlen fixes the length handed to the converter, so the
// text must be NUL-terminated.
std::u16string fromUtf8(const char* s) {
  return s ? zr::platform::CodePage::utf8ToUtf16(s, std::strlen(s)) : std::u16string();
}

std::u16string fromUtf16(const char16_t* s) {
  return s ? std::u16string(s) : std::u16string();
}

}  // namespace

int ZRMessageBox(const AString& text, const AString& caption, unsigned int type) {
  return present(text.toU16String(), caption.toU16String(), type);
}

int ZRMessageBox(const CString& text, const CString& caption, unsigned int type) {
  return present(text, caption, type);
}

int ZRMessageBox(const char16_t* text, const char16_t* caption, unsigned int type) {
  return present(fromUtf16(text), fromUtf16(caption), type);
}

int ZRMessageBox(const char* text, const char* caption, unsigned int type) {
  return present(fromUtf8(text), fromUtf8(caption), type);
}

int ZRMessageBox(const char* text, unsigned int type) {
  return present(fromUtf8(text), std::u16string(), type);
}

int ZRMessageBox(unsigned int textId, unsigned int type) {
  std::u16string text;
  // The host's resource comes first; a missing or empty one falls through to the library's own
  // texts, and a failed load there clears whatever the first attempt left behind.
  if (!zr::platform::StringResources::load(textId, text) || text.empty()) {
    if (!zr::platform::StringResources::loadOwn(textId, text)) text.clear();
  }
  // With no text to show, no box appears and OK (1) is answered, as if the user had confirmed.
  if (text.empty()) return MessageBoxPresenter::kOk;
  return present(text, MessageBoxPresenter::applicationTitle(), type);
}

// The style-bit clearing in present does not apply here, since this box takes no style.
void ZRAutoMessageBox(unsigned int seconds, const char16_t* text, const char16_t* caption) {
  MessageBoxPresenter::current()->showAuto(seconds, fromUtf16(text), fromUtf16(caption));
}
