// CException: base of the framework exception family.
//
// Exceptions are thrown as heap objects and caught by pointer; the catcher calls Delete():
//
//   try { AfxThrowFileException(CFileException::accessDenied, 13, u"/tmp/x"); }
//   catch (CException* e) { log(e->what()); e->Delete(); }
#pragma once
/// \file
/// \ingroup layer_platform

#include <string>

#include "zrutil/platform/win/CObject.h"

/// The base of the framework's exceptions: thrown as `new` objects and caught by pointer; the
/// catcher owns the object and ends with Delete(). Subclasses carry the details (cause, OS
/// error, file name) and describe themselves through GetErrorText().
/// \ingroup layer_platform
class ZR_API CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  /// `autoDelete` true (the default) marks a heap object that Delete() frees.
  explicit CException(bool autoDelete = true);
  ~CException() override;

  /// Frees a heap-thrown exception; does nothing for one that was not made with auto-delete.
  void Delete();

  /// A one-line text saying what happened to whom (file name, cause, OS error). Here, with no
  /// details, the class name ("CException").
  virtual std::u16string GetErrorText() const;
  /// The framework form: copies GetErrorText() into `buf` (cut to `maxChars` - 1 units, always
  /// 0-terminated). Returns false when `buf` is null or `maxChars` is 0. `*helpContext`, when
  /// given, is set to 0 (there are no help topics).
  bool GetErrorMessage(char16_t* buf, unsigned maxChars, unsigned* helpContext = nullptr) const;
  /// GetErrorText() as UTF-8, for logs and standard error.
  std::string what() const;

 protected:
  /// "'name': " for a non-empty file name, else "": the start of a text about that file.
  static std::u16string fileLabel(const std::u16string& fileName);

  /// True for an object on the heap that Delete() frees; false for one on the stack or
  /// owned elsewhere.
  bool m_bAutoDelete;
};
