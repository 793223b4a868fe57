// CFileStatus: the framework's record of a file's times, size, attributes and full path, filled
// by CFile::GetStatus and applied by CFile::SetStatus.
//
//   CFileStatus st;
//   if (CFile::GetStatus(u"/tmp/report.txt", st) && (st.m_attribute & CFileStatus::readOnly)) ...
#pragma once

#include <cstdint>

struct CFileStatus {
  /// Attribute bits of m_attribute.
  enum : unsigned char { normal = 0x00, readOnly = 0x01, hidden = 0x02, directory = 0x10 };

  int64_t m_ctime = 0;  ///< creation (birth) time, seconds since 1970; the modification time
                        ///< when the file system keeps no birth time
  int64_t m_mtime = 0;  ///< last modification, seconds since 1970
  int64_t m_atime = 0;  ///< last access, seconds since 1970
  uint64_t m_size = 0;
  unsigned char m_attribute = 0;
  char16_t m_szFullName[260] = {};  ///< absolute path, 0-terminated
};
