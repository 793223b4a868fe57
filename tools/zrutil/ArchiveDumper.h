// ArchiveDumper: walks the bytes of a stored archive without the classes that wrote it: the
// class table, objects with their number, class, body length and end marker, tagged sections
// with their tags and lengths; the library's own collections are decoded, other classes shown
// as sections and hex. Damaged data stop the walk with the offset and the archive cause.
//
//   ArchiveDumper d(bytes, false);
//   d.readClassTable(tableBytes);          // or d.readClassTableHere()
//   DumpNode root = d.dumpObjects();
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "DumpNode.h"

class ArchiveDumper {
 public:
  /// Where and why the walk stopped: `cause` is the archive exception's cause code.
  struct Error : std::runtime_error {
    Error(uint64_t at, int why, const std::string& what)
        : std::runtime_error(what), offset(at), cause(why) {}
    uint64_t offset;
    int cause;
  };

  /// `wideLengths`: tag and body lengths take eight bytes.
  ArchiveDumper(std::vector<unsigned char> bytes, bool wideLengths);

  /// Reads a class table stored on its own: as writeClassTable stores it (a 32-bit zero, then
  /// the two lists) or as the settings store keeps it (the two lists alone).
  DumpNode readClassTable(const std::vector<unsigned char>& tableBytes);
  /// Reads a class table at the start of the archive's own bytes.
  DumpNode readClassTableHere();
  /// True when the bytes start like a stored class table (a 32-bit zero).
  bool startsWithClassTable() const;
  /// Every object from the current position to the end.
  DumpNode dumpObjects();
  /// The whole data as the body of one object of class `className`, as the settings store
  /// keeps an item.
  DumpNode dumpBody(const std::string& className);
  /// The classes known, index 0 being "NULL".
  const std::vector<std::string>& classes() const { return m_classes; }

 private:
  struct Tag {
    unsigned tag;
    uint64_t at;
    uint64_t length;
    uint64_t payload;
    uint64_t end;
  };

  [[noreturn]] void fail(int cause, const std::string& what) const;
  void need(uint64_t n) const;
  unsigned u8();
  unsigned u16();
  uint32_t u32();
  uint64_t u64();
  uint64_t length();
  uint64_t count();
  std::string string();

  DumpNode classTable(bool leadingWord = true);
  std::vector<Tag> section(uint64_t limit, DumpNode& node);
  bool looksLikeSection(uint64_t from, uint64_t limit) const;
  DumpNode object(int depth);
  void decodeBody(const std::string& cls, uint64_t end, DumpNode& node, int depth);
  void hex(DumpNode& node, uint64_t from, uint64_t to) const;

  std::vector<unsigned char> m_bytes;
  bool m_wide;
  uint64_t m_pos = 0;
  std::vector<std::string> m_classes;
  std::vector<std::string> m_objectClasses{"NULL"};  // by object number
};
