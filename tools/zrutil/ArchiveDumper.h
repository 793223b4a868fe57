// ArchiveDumper: reports what a stored archive holds, without the classes that wrote it: the
// class table, objects with their number, class, body length and end marker, tagged sections
// with their tags and lengths; the library's own collections are decoded, other classes shown
// as sections and hex. The library's AArchiveReader reads the format; damaged data stop the
// walk with its error (the offset and the archive cause).
//
//   ArchiveDumper d(bytes, false);
//   d.readClassTable(tableBytes);          // or d.readClassTableHere()
//   DumpNode root = d.dumpObjects();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DumpNode.h"
#include "zrutil/archive/AArchiveReader.h"

class ArchiveDumper {
 public:
  /// Where and why the walk stopped: `cause` is the archive exception's cause code.
  using Error = AArchiveReader::Error;

  /// `wideLengths`: tag and body lengths take eight bytes.
  ArchiveDumper(std::vector<unsigned char> bytes, bool wideLengths);
  ArchiveDumper(const ArchiveDumper&) = delete;
  ArchiveDumper& operator=(const ArchiveDumper&) = delete;

  /// Reads a class table stored on its own: as writeClassTable stores it (a 32-bit zero, then
  /// the two lists) or as the settings store keeps it (the two lists alone).
  DumpNode readClassTable(const std::vector<unsigned char>& tableBytes);
  /// Reads a class table at the start of the archive's own bytes.
  DumpNode readClassTableHere();
  /// True when the bytes start like a stored class table (a 32-bit zero).
  bool startsWithClassTable() const { return m_reader.startsWithClassTable(); }
  /// Every object from the current position to the end.
  DumpNode dumpObjects();
  /// The whole data as the body of one object of class `className`, as the settings store
  /// keeps an item.
  DumpNode dumpBody(const std::string& className);

 private:
  using Tag = AArchiveReader::Tag;

  /// The section at the cursor, reported under `node`; tags must end by `limit`.
  std::vector<Tag> section(uint64_t limit, DumpNode& node);
  DumpNode object(int depth);
  void decodeBody(const std::string& cls, uint64_t end, DumpNode& node, int depth);
  void hex(DumpNode& node, uint64_t from, uint64_t to) const;
  std::string className(uint32_t index) const;

  std::vector<unsigned char> m_bytes;
  AArchiveReader m_reader;
};
