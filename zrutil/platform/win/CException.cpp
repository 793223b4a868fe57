// The framework exception base: heap ownership and error texts.
#include "zrutil/platform/win/CException.h"

#include <algorithm>

#include "zrutil/platform/text/CodePage.h"

IMPLEMENT_DYNAMIC(CException, CObject)

CException::CException(bool autoDelete) : m_bAutoDelete(autoDelete) {}
CException::~CException() = default;

void CException::Delete() {
  // Only objects built with autoDelete true free themselves. For any other object the caller keeps
  // ownership and Delete() does nothing.
  if (m_bAutoDelete) delete this;
}

std::u16string CException::GetErrorText() const {
  // Each byte of the class name is widened to one char16_t unit, so only ASCII names come through
  // unchanged.
  const char* name = GetRuntimeClass()->m_lpszClassName;
  return std::u16string(name, name + std::char_traits<char>::length(name));
}

bool CException::GetErrorMessage(char16_t* buf, unsigned maxChars, unsigned* helpContext) const {
  // The help context is cleared before the buffer checks, so it reads 0 even when the call returns
  // false.
  if (helpContext) *helpContext = 0;
  if (buf == nullptr || maxChars == 0) return false;
  std::u16string text = GetErrorText();
  // For example, a 10-unit text with maxChars 4 copies 3 units and writes the terminator at
  // buf[3].
  size_t n = std::min<size_t>(text.size(), maxChars - 1);
  std::copy_n(text.data(), n, buf);
  buf[n] = 0;
  return true;
}

std::u16string CException::fileLabel(const std::u16string& fileName) {
  if (fileName.empty()) return std::u16string();
  return u"'" + fileName + u"': ";
}

std::string CException::what() const {
  std::u16string text = GetErrorText();
  return zr::platform::CodePage::utf16ToUtf8(text.data(), text.size());
}
