// ARegistryFile: settings carried between machines as the registry editor's .reg files. A key
// with everything below it is exported as "Windows Registry Editor Version 5.00" text (UTF-16LE
// with a byte-order mark, CRLF line ends), which the Windows registry editor and `reg import`
// read; files of that form or "REGEDIT4" (the ANSI code page) are imported into the per-user
// (HKEY_CURRENT_USER) or per-machine (HKEY_LOCAL_MACHINE) store, every value type kept.
//
//   std::vector<ARegistryFile::Change> changes;
//   std::string error;
//   if (!ARegistryFile::importFile("acme.reg", false, changes, error)) puts(error.c_str());
//   ARegistryFile::exportKey(HKEY_CURRENT_USER, u"Software\\Acme", "acme.reg", error);
#pragma once
/// \file
/// \ingroup layer_settings

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/Registry.h"

/// Reads and writes .reg files and applies them to the registry. A file is read whole and
/// checked before anything is written; an import is one transaction of one store, so a file
/// with a fault anywhere (a malformed line, an unknown type, a hex value that does not parse, a
/// name, value or key path beyond the registry's limits, a root other than the two stores,
/// keys of both stores in one file) changes nothing, and the error names the line. All
/// functions are static and may be called from any thread; errors are one line of UTF-8 text.
/// \ingroup layer_settings
class ZR_API ARegistryFile {
 public:
  /// The largest file read: larger files are refused before they are read.
  static constexpr size_t kMaxFileBytes = size_t{512} << 20;

  /// What a file says: the store it names and its edits in file order, each with the line it
  /// starts on. A key line gives a createKey (or, "[-...]", a deleteKey) of its path below the
  /// root; each value line under it a setValue or deleteValue of that path.
  struct Content {
    HKEY root = nullptr;                       ///< the store; null when the file names no key
    std::vector<zr::platform::RegEdit> edits;  ///< the edits, in file order
    std::vector<unsigned> lines;               ///< the line of each edit (1 is the header)
  };

  /// One edit of an import and what it changed (or, in a dry run, would change).
  struct Change {
    unsigned line = 0;                   ///< the line the edit comes from
    zr::platform::RegEdit::Kind kind{};  ///< what the edit does
    std::u16string key;                  ///< the key with its root's name ("HKEY_CURRENT_USER\...")
    std::u16string name;                 ///< the value's name (empty: the default value)
    unsigned type = REG_NONE;            ///< the value's type (setValue)
    zr::platform::RegEditResult result;  ///< what became of it
  };

  /// Parses the bytes of a .reg file into `content`. False with `error` ("line 7: ..."), and
  /// `content` empty, when any line is at fault.
  static bool parse(std::span<const unsigned char> bytes, Content& content, std::string& error);

  /// Writes `edits` of the store `root` as a version 5.00 file: a section per key, a line per
  /// value, text values as "text" when that form gives back their exact bytes and as hex(1)
  /// otherwise, numbers as dword:, other values as hex: or hex(N): lines wrapped at 80 columns.
  /// False with `error` when a key or value name holds a line break, which no line can carry.
  static bool write(HKEY root, std::span<const zr::platform::RegEdit> edits,
                    std::vector<unsigned char>& bytes, std::string& error);

  /// Parses `bytes` and applies the file's edits to its store in one transaction; with
  /// `dryRun` the transaction is rolled back, so `changes` tells what would change and nothing
  /// does. False with `error` when the file is at fault or the store refuses (nothing changed).
  static bool importBytes(std::span<const unsigned char> bytes, bool dryRun,
                          std::vector<Change>& changes, std::string& error);
  /// importBytes of the file at `path` (read whole, at most kMaxFileBytes).
  static bool importFile(const std::string& path, bool dryRun, std::vector<Change>& changes,
                         std::string& error);

  /// The key `key` of store `root` with every subkey and value below it, read in one
  /// transaction, as the bytes of a version 5.00 file. False with `error` when the key does not
  /// exist or cannot be read.
  static bool exportBytes(HKEY root, std::u16string_view key, std::vector<unsigned char>& bytes,
                          std::string& error);
  /// exportBytes into the file `path`, which is replaced only once the new file is whole (a
  /// failure leaves an existing file as it was).
  static bool exportKey(HKEY root, std::u16string_view key, const std::string& path,
                        std::string& error);

  /// Splits a key name as `reg` takes it, "HKCU\Software\Acme" or "HKEY_LOCAL_MACHINE\...",
  /// into its store and its path below the root ("" for the root itself). False for another
  /// root or a malformed path.
  static bool splitKeyName(std::u16string_view name, HKEY& root, std::u16string& path);
  /// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
  static std::u16string rootName(HKEY root);
  /// The name of a value type, "REG_SZ" ... "REG_QWORD"; "REG_0x1F" for one beyond them.
  static std::string typeName(unsigned type);
};
