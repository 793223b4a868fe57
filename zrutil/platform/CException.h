// CException: base of the framework exception family.
//
// Exceptions are thrown as heap objects and caught by pointer; the catcher calls Delete():
//
//   try { AfxThrowFileException(CFileException::accessDenied, 13, u"/tmp/x"); }
//   catch (CException* e) { log(e->what()); e->Delete(); }
#pragma once

#include <string>

#include "zrutil/platform/CObject.h"

class ZR_API CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  /// `autoDelete` true (the default) marks a heap object that Delete() frees.
  explicit CException(bool autoDelete = true);
  ~CException() override;

  /// Frees a heap-thrown exception; does nothing for one that was not made with auto-delete.
  void Delete();

  /// A one-line text saying what happened to whom (file name, cause, OS error).
  virtual std::u16string GetErrorText() const;
  /// The framework form: copies GetErrorText() into `buf` (cut to `maxChars` - 1 units, always
  /// 0-terminated). Returns false when `buf` is null or `maxChars` is 0.
  bool GetErrorMessage(char16_t* buf, unsigned maxChars, unsigned* helpContext = nullptr) const;
  /// GetErrorText() as UTF-8, for logs and standard error.
  std::string what() const;

 protected:
  /// "'name': " for a non-empty file name, else "": the start of a text about that file.
  static std::u16string fileLabel(const std::u16string& fileName);

  bool m_bAutoDelete;
};
