// CFileStatus: the framework's record of a file's times, size, attributes and full path, filled
// by CFile::GetStatus and applied by CFile::SetStatus.
//
//   CFileStatus st;
//   if (CFile::GetStatus(u"/tmp/report.txt", st) && (st.m_attribute & CFileStatus::readOnly)) ...
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstdint>

/// What CFile::GetStatus reports of a file and CFile::SetStatus applies: times in whole
/// seconds since 1970-01-01 00:00 UTC, the size, attribute bits and the absolute path. A plain
/// record. SetStatus applies m_mtime and m_atime (a 0 leaves them alone) and the readOnly bit;
/// the other fields are only read by GetStatus.
/// \ingroup layer_platform
struct CFileStatus {
  /// Attribute bits of m_attribute.
  enum : unsigned char {
    normal = 0x00,    ///< no bit set: a writable, visible file
    readOnly = 0x01,  ///< the owner may not write it (no owner write permission)
    hidden = 0x02,    ///< the name starts with '.'
    directory = 0x10  ///< a directory
  };

  int64_t m_ctime = 0;  ///< creation (birth) time, seconds since 1970; the modification time
                        ///< when the file system keeps no birth time
  int64_t m_mtime = 0;  ///< last modification, seconds since 1970; 0 for a time before 1900
  int64_t m_atime = 0;  ///< last access, seconds since 1970; m_mtime when not known
  uint64_t m_size = 0;  ///< size in bytes
  unsigned char m_attribute = 0;    ///< the attribute bits above
  char16_t m_szFullName[260] = {};  ///< absolute path, 0-terminated
};
