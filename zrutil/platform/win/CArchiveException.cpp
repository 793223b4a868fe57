// The framework's archive exception: cause codes and their texts.
#include "zrutil/platform/win/CArchiveException.h"

// The class registration names CException as the base. The constructor leaves the base at its
// default auto-delete setting, so every CArchiveException made with `new` is freed by Delete().
IMPLEMENT_DYNAMIC(CArchiveException, CException)

CArchiveException::CArchiveException(int cause, const char16_t* archiveName)
    : m_cause(cause), m_strFileName(archiveName ? archiveName : u"") {}

const char16_t* CArchiveException::CauseText(int cause) {
  static const char16_t* const kTexts[] = {u"no error",
                                           u"generic archive error",
                                           u"write to an archive opened for reading",
                                           u"unexpected end of file",
                                           u"read from an archive opened for writing",
                                           u"bad object index",
                                           u"unknown class",
                                           u"bad class schema"};
  // The cause is used directly as an index, so the order of kTexts must match the enum values
  // 0..7. A cause of 8 or -1 returns "unknown cause".
  if (cause < 0 || cause >= static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0]))) {
    return u"unknown cause";
  }
  return kTexts[cause];
}

std::u16string CArchiveException::GetErrorText() const {
  // For example, the name "settings.dat" with endOfFile gives "'settings.dat': archive error:
  // unexpected end of file". With no name the text starts at "archive error: ".
  std::u16string text = fileLabel(m_strFileName);
  text += u"archive error: ";
  text += CauseText(m_cause);
  return text;
}

void AfxThrowArchiveException(int cause, const char16_t* archiveName) {
  throw new CArchiveException(cause, archiveName);
}
