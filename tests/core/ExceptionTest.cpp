// The exception family: heap throwing, run-time classes, cause translation and error texts.
#include <gtest/gtest.h>

#include <cerrno>

#include "zrutil/core/ACancelException.h"
#include "zrutil/core/AFileException.h"
#include "zrutil/core/ZRMemoryReserve.h"
#include "zrutil/platform/win/CArchiveException.h"
#include "zrutil/platform/win/CMemoryException.h"

namespace {

TEST(ExceptionTest, CancelIsThrownAsHeapObject) {
  try {
    // The exception is thrown as a heap pointer, so the handler below catches CException* and must
    // free it with Delete.
    AfxThrowCancelException();
    FAIL() << "no exception";
  } catch (CException* e) {
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(ACancelException)));
    const CRuntimeClass* cls = e->GetRuntimeClass();
    EXPECT_STREQ(cls->m_lpszClassName, "ACancelException");
    EXPECT_EQ(cls->m_pBaseClass, RUNTIME_CLASS(CException));
    // The run-time class record is checked field by field: name, base class, schema value and a
    // null create function.
    EXPECT_EQ(cls->m_wSchema, 0xFFFFu);
    EXPECT_EQ(cls->m_pfnCreateObject, nullptr);
    e->Delete();
  }
}

TEST(ExceptionTest, NewFileExceptionRecordIsEmpty) {
  AFileException e;
  EXPECT_EQ(e.m_cause, CFileException::none);
  // A new record starts with cause none, OS error -1 and no file name.
  EXPECT_EQ(e.m_lOsError, -1);
  EXPECT_TRUE(e.m_strFileName.empty());
  EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CFileException)));
}

TEST(ExceptionTest, OleFileExceptionTranslation) {
  // These non-negative values return without throwing; a throw here would escape the test and fail
  // it.
  AfxThrowOleFileException(0);
  AfxThrowOleFileException(1);
  AfxThrowOleFileException(0x7FFFFFFF);
  struct Row {
    unsigned long hr;
    int cause;
    long osError;
  } rows[] = {
      {0x80030005, CFileException::accessDenied, 5},
      {0x80030002, CFileException::fileNotFound, 2},
      {0x80030070, CFileException::diskFull, 0x70},
      {0x800300FF, CFileException::genericException, 0xFF},  // storage code without a cause
      {0x80030100, CFileException::sharingViolation, static_cast<int32_t>(0x80030100)},
      {0x80030106, CFileException::sharingViolation, static_cast<int32_t>(0x80030106)},
      {0x80030101, CFileException::genericException, static_cast<int32_t>(0x80030101)},
      {0x80070005, CFileException::genericException, static_cast<int32_t>(0x80070005)},
  };
  // Each row traces one code: for 0x80030005 the cause is accessDenied and the OS error is 5;
  // codes without a mapped cause keep the whole code as the OS error, except the storage row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.hr);
    try {
      AfxThrowOleFileException(static_cast<long>(row.hr));
      ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
      EXPECT_EQ(e->m_cause, row.cause);
      EXPECT_EQ(e->m_lOsError, row.osError);
      EXPECT_TRUE(e->m_strFileName.empty());
      e->Delete();
    }
  }
}

TEST(ExceptionTest, ErrnoTranslationAndTexts) {
  EXPECT_EQ(CFileException::ErrnoToException(ENOENT), CFileException::fileNotFound);
  EXPECT_EQ(CFileException::ErrnoToException(EACCES), CFileException::accessDenied);
  EXPECT_EQ(CFileException::ErrnoToException(ENOSPC), CFileException::diskFull);
  // An errno with no mapped cause falls back to genericException.
  EXPECT_EQ(CFileException::ErrnoToException(EPROTO), CFileException::genericException);

  CFileException file(CFileException::accessDenied, 13, u"/data/job.prn");
  // what() puts the quoted file name, the cause text and the OS error together.
  EXPECT_EQ(file.what(), "'/data/job.prn': access denied (OS error 13)");
  CArchiveException archive(CArchiveException::endOfFile, u"settings.dat");
  EXPECT_EQ(archive.what(), "'settings.dat': archive error: unexpected end of file");

  char16_t small[6];
  // A 6-unit buffer takes five characters plus the terminator, and the truncated copy still
  // returns true; a size of 0 returns false.
  EXPECT_TRUE(archive.GetErrorMessage(small, 6));
  EXPECT_EQ(std::u16string(small), u"'sett");
  EXPECT_FALSE(archive.GetErrorMessage(small, 0));
}

TEST(ExceptionTest, MemoryReserveAndHandler) {
  // Releasing first makes the test independent of any reserve left by earlier tests.
  ReleaseReservedMemory();
  EXPECT_FALSE(HasReservedMemory());
  AllocateReservedMemory();
  AllocateReservedMemory();  // a second call keeps the one block
  EXPECT_TRUE(HasReservedMemory());
  try {
    // The handler throws CMemoryException and gives up the reserve, which the check after the
    // catch confirms.
    NewMemoryHandler(64);
    FAIL() << "no exception";
  } catch (CMemoryException* e) {
    e->Delete();
  }
  EXPECT_FALSE(HasReservedMemory());
  ReleaseReservedMemory();  // nothing to release: harmless
}

}  // namespace
