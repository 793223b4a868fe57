// AArchive: the library's binary archive. On top of the framework archive's little-endian
// primitives it adds the string encoding, tagged sections that old and new readers can skip
// through, object references with a class table, down-level writing and back-patching.
//
//   AMemFile mem;
//   { AArchive ar(&mem, CArchive::store);
//     ar.TagStart().Tag(0) << 42; ar.Tag(1) << AString(u"x"); ar.TagEnd(); }
//   mem.SeekToBegin();
//   AArchive in(&mem, CArchive::load);
//   int v = 0; in.TagStart(); if (in.GetTag(0)) in >> v; in.TagEnd();
//
// The one porting rule of archives: integer widths follow the stored format, not the
// compiler's. `long` and `unsigned long` are four bytes, as they were on Windows (a value that
// does not fit raises instead of being cut). On Linux `int64_t`, `uint64_t`, `size_t` and
// `time_t` are those same types, so `ar << size` writes four bytes where Windows wrote eight;
// write such values as `long long` / `unsigned long long`, or say the width with
// WriteInt64 / WriteUInt64 and ReadInt64 / ReadUInt64.
#pragma once
/// \file
/// \ingroup layer_archive

#include <cstdint>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "zrutil/core/AString.h"
#include "zrutil/platform/win/CArchive.h"

class AFile;
class ARoot;
class AFileException;
class IStream;
class IStorage;

/// The library's binary archive over an AFile: little-endian values of fixed stored widths,
/// strings, tagged sections that readers of other versions can skip, and object references
/// resolved through a class table and the host's class factory (GLInitArchive). Errors throw a
/// new CArchiveException* ("raise" below). Not synchronised: one thread at a time.
/// \ingroup layer_archive
class ZR_API AArchive : public CArchive {
 public:
  /// The current format version (240). Versions above 190 store strings as UTF-16.
  static int s_nCurrentVersion;
  /// Sections that may be open at once: the tag stack's depth is a 16-bit count of entries.
  static constexpr int kMaxOpenSections = 8191;
  /// Objects that may be read inside one another before loading gives up.
  static constexpr int kMaxObjectNesting = 1000;

  /// An archive over `file`'s platform file. Mode and buffer as for CArchive; `version` is the
  /// format version written or expected.
  AArchive(AFile* file, unsigned mode, int bufSize = 4096, void* buf = nullptr,
           int version = s_nCurrentVersion);
  ~AArchive() override;

  /// Non-zero when strings are stored as UTF-16 (format version above 190).
  virtual int IsUnicode() const;
  /// The file the archive was made over (not owned).
  AFile* torviGetFile() const { return m_pAFile; }
  /// The host's document, null unless the host set m_pDocument.
  AOSDocument* getDocument() const { return m_pDocument; }
  /// The format version written or expected (the constructor's, or the one clone copied).
  int getVersion() const { return m_nVersion; }
  /// Non-zero when tag and object-body lengths take eight bytes instead of four. Set it before
  /// the first tag or object; `clone` copies it.
  int m_b64BitLength = 0;

  /// \name Primitives
  /// Little-endian. Storing into a loading archive raises readOnly; loading from a storing
  /// archive raises writeOnly; both name the file. While the archive skips a missing tag,
  /// loading leaves the variable unchanged.
  ///@{

  /// Stores one byte.
  AArchive& operator<<(unsigned char v) { return store(v); }
  /// Stores two bytes.
  AArchive& operator<<(short v) { return store(v); }
  /// Stores two bytes.
  AArchive& operator<<(unsigned short v) { return store(v); }
  /// Stores four bytes.
  AArchive& operator<<(int v) { return store(v); }
  /// Stores four bytes.
  AArchive& operator<<(unsigned int v) { return store(v); }
  /// Stores four bytes; a value outside the 32-bit range raises genericException.
  AArchive& operator<<(long v);
  /// Stores four bytes; a value above 0xFFFFFFFF raises genericException.
  AArchive& operator<<(unsigned long v);
  /// Stores eight bytes.
  AArchive& operator<<(long long v) { return store(v); }
  /// Stores eight bytes.
  AArchive& operator<<(unsigned long long v) { return store(v); }
  /// Stores four bytes (IEEE single precision).
  AArchive& operator<<(float v) { return store(v); }
  /// Stores eight bytes (IEEE double precision).
  AArchive& operator<<(double v) { return store(v); }

  /// Loads one byte.
  AArchive& operator>>(unsigned char& v) { return load(v); }
  /// Loads two bytes.
  AArchive& operator>>(short& v) { return load(v); }
  /// Loads two bytes.
  AArchive& operator>>(unsigned short& v) { return load(v); }
  /// Loads four bytes.
  AArchive& operator>>(int& v) { return load(v); }
  /// Loads four bytes.
  AArchive& operator>>(unsigned int& v) { return load(v); }
  /// Loads four bytes, sign-extended.
  AArchive& operator>>(long& v);
  /// Loads four bytes, zero-extended.
  AArchive& operator>>(unsigned long& v);
  /// Loads eight bytes.
  AArchive& operator>>(long long& v) { return load(v); }
  /// Loads eight bytes.
  AArchive& operator>>(unsigned long long& v) { return load(v); }
  /// Loads four bytes (IEEE single precision).
  AArchive& operator>>(float& v) { return load(v); }
  /// Loads eight bytes (IEEE double precision).
  AArchive& operator>>(double& v) { return load(v); }
  ///@}

  /// Eight bytes whatever the type the value comes in: for `int64_t`, `uint64_t`, `size_t` and
  /// `time_t`, which `<<` would store in four bytes on Linux (they are `long` there).
  AArchive& WriteInt64(long long v) { return store(v); }
  /// The unsigned form of WriteInt64: eight bytes.
  AArchive& WriteUInt64(unsigned long long v) { return store(v); }
  /// Reads eight bytes into any signed / unsigned 8-byte integer (`long long`, `int64_t`,
  /// `time_t`; `unsigned long long`, `uint64_t`, `size_t`); unchanged while skipping.
  template <class T>
  requires(std::is_integral_v<T>&& std::is_signed_v<T> &&
           sizeof(T) == 8) AArchive& ReadInt64(T& v) {
    return load(v);
  }
  /// The unsigned form of ReadInt64: eight bytes into any unsigned 8-byte integer.
  template <class T>
  requires(std::is_integral_v<T>&& std::is_unsigned_v<T> &&
           sizeof(T) == 8) AArchive& ReadUInt64(T& v) {
    return load(v);
  }

  /// The framework's count; 0 without reading while the archive skips.
  unsigned long long ReadCount();

  /// \name Tagged sections
  /// TagStart, then Tag(t) before each member group, then TagEnd. A reader asks for tags in any
  /// order; a tag that is missing makes the reads up to the section's next Tag/GetTag/TagEnd
  /// leave their variables unchanged.
  ///@{

  /// Opens a section (storing writes its tag count, patched by TagEnd; loading reads it).
  /// More than kMaxOpenSections open sections raise genericException.
  AArchive& TagStart();
  /// Storing: starts tag `tag` (its header's length is patched by the next Tag or TagEnd); a
  /// 256th tag in one section raises genericException. Loading: GetTag(tag). Outside a section
  /// raises genericException.
  AArchive& Tag(unsigned char tag);
  /// Closes the innermost section. Storing patches the last tag's length and the tag count;
  /// loading moves to the section's end, past tags nobody asked for, and ends a skip begun in
  /// it. Outside a section raises genericException.
  AArchive& TagEnd();
  /// Loading: positions at tag `tag`'s payload and returns non-zero, or returns 0 and skips
  /// until the section's next tag request. 255 moves to the end of the section.
  int GetTag(unsigned char tag);
  /// Non-zero while loading operations read nothing because a tag was missing.
  int isSkipping() const { return m_nSkip != 0; }
  ///@}

  /// Writes `object` (null, a number for an object written before, or the whole object with
  /// its class, body length and end marker). Returns 1.
  int torviWriteObject(const ARoot* object);
  /// Reads an object written by torviWriteObject: null, an object read before, or a new one
  /// made through the class factory. Null while skipping. Damaged data raise CArchiveException;
  /// the objects made by a failed read are deleted. A new object returned to a caller that is
  /// not itself reading an object body is owned by that caller: no container read later may
  /// adopt it. Inside an object body, a new object belongs to nobody until a container adopts it
  /// through torviReadOwnedObject.
  ARoot* torviReadObject();
  /// As torviReadObject, for a reader that deletes the object: `owner` (a container, say)
  /// adopts it. A reference to an object that another owner (or the caller of an earlier read)
  /// holds, or to an object whose body is still being read (the owner itself or one of its
  /// ancestors), raises badIndex: deleting such a graph would free an object twice or recurse.
  /// The same owner may adopt an object more than once.
  ARoot* torviReadOwnedObject(const void* owner);
  /// The class name stored for `object`.
  AString getClassID(const ARoot* object) const;

  /// Stores the class table: storing archives only (else readOnly). Returns 1.
  int writeClassTable();
  /// Reads a class table stored by writeClassTable; call it before the first object. Returns 1.
  int readClassTable();
  /// Number of classes in the table (including "NULL"); 0 before the table exists.
  int getClassCount() const;
  /// Name of class `index` of the table; empty when there is none.
  AString getClassName(int index) const;

  /// The logical position: the file position corrected by what is still in the buffer.
  unsigned long long getCurrentPosition() const { return GetPosition(); }
  /// Writes `value` at `pos` as a length field: eight bytes with the 64-bit flag, else four;
  /// a value of 2^32 or more without the flag shows "This file is too big to save as the
  /// legacy format." and raises ACancelException.
  void writeAt(unsigned long long pos, unsigned long long value);
  /// Writes `size` bytes at `pos`: into the buffer when they are not flushed yet, else into
  /// the file, returning to the current position.
  void writeAt(unsigned long long pos, const void* data, unsigned size);
  /// Loading: raises endOfFile (without a file name) when fewer than `bytes` bytes remain to
  /// be read. Readers of counts call it before allocating.
  void checkAvailable(unsigned long long bytes);
  /// Loading: ReadCount() for a collection whose elements take at least `elementBytes` bytes
  /// each; a count that the rest of the file cannot hold raises endOfFile, one beyond the
  /// range of an int badIndex, both before anything is allocated. 0 while skipping.
  int ReadElementCount(unsigned elementBytes);

  /// Shares `src`'s document, class table, object numbering, 64-bit flag, Unicode flag and
  /// format version, so that this archive continues `src`'s numbering.
  void clone(const AArchive& src);
  /// Hands the tables, counts and Unicode flag back to `dst`, moves the down-level substitutes
  /// into `dst` and copies the skip marker; this archive forgets its tables.
  void unclone(AArchive& dst);

  /// \name Stream operations
  /// The archive's file must be an AStreamFile. Each flushes the archive first.
  ///@{

  /// AStreamFile::Attach(stream) (the file takes over the caller's reference); the archive goes
  /// on at the stream's position. Raises genericException when the file is no AStreamFile.
  void attachStream(IStream* stream);
  /// AStreamFile::Detach(): the stream's reference passes to the caller. Raises
  /// genericException when the file is no AStreamFile.
  IStream* detachStream();
  /// AStreamFile::CreateStream with `mode` as AFile open flags; its result, or 0 when the file
  /// is no AStreamFile. Failures fill `error` (when given) and do not raise.
  int createStream(IStorage* storage, const char16_t* name, unsigned long mode,
                   AFileException* error);
  /// AStreamFile::OpenStream with `mode` as AFile open flags; its result, or 0 when the file is
  /// no AStreamFile. Failures fill `error` (when given) and do not raise.
  int openStream(IStorage* storage, const char16_t* name, unsigned long mode,
                 AFileException* error);
  ///@}

 protected:
  /// Adds `name` with `schema` to the class table; badIndex when the table is full.
  void mapClass(const char16_t* name, unsigned int schema);
  /// Writes the class index of `object`, adding its class to the table when new.
  void myWriteClass(const ARoot* object);
  /// Reads a class index and returns its name; sets the object schema.
  AString myReadClass();
  /// Gives `object` the number `number` in the store map.
  void myMapObject(const CObject* object, unsigned long number);

 private:
  friend ZR_API AArchive& operator<<(AArchive& ar, const AString& s);
  friend ZR_API AArchive& operator>>(AArchive& ar, AString& s);
  friend ZR_API AArchive& operator<<(AArchive& ar, const ARoot* object);

  struct ClassTable;
  struct LoadTable;

  template <class T>
  AArchive& store(T v) {
    if (IsLoading()) throwCause(CArchiveException::readOnly);
    putBytes(&v, sizeof v);
    return *this;
  }
  template <class T>
  AArchive& load(T& v) {
    if (m_nSkip) return *this;
    if (IsStoring()) throwCause(CArchiveException::writeOnly);
    getBytes(&v, sizeof v);
    return *this;
  }

  unsigned lengthSize() const { return m_b64BitLength ? 8u : 4u; }
  unsigned long long readLength();
  /// Reads a string length; `marker` is set when the Unicode marker was read instead.
  unsigned long long readStringLength(bool& marker);
  void writeStringLength(unsigned long long n);
  ClassTable& classTable();
  /// Writes or reads one list of the class table: the names, or else the schemas.
  void writeClassList(const ClassTable& table, bool names);
  void readClassList(ClassTable& table, bool names);
  LoadTable& loadTable();
  /// Reads an object that `owner` adopts; null `owner` for a plain reference.
  ARoot* readObject(const void* owner);
  /// Gives the object numbered `number` to `owner`, or raises badIndex when it is owned
  /// elsewhere or still being read.
  void adopt(uint64_t number, const void* owner);
  /// Deletes the objects created since entry `start` of the creation record after a failed
  /// read, each exactly once, and forgets them in the load table; the adoptions since entry
  /// `adoptedStart` of their record are undone.
  void discardCreated(size_t start, size_t adoptedStart);

  AFile* m_pAFile;
  int m_nVersion;
  int m_bUnicode;
  std::vector<unsigned long long> m_tagStack;
  int16_t m_nDepth = 0;
  unsigned short m_nSkip = 0;
  std::shared_ptr<ClassTable> m_pClassTable;
  std::shared_ptr<LoadTable> m_pLoadTable;
  std::vector<std::unique_ptr<ARoot>> m_substitutes;
  // Objects made by the reads in progress, with their numbers, the numbers of objects read
  // before that those reads gave to an owner, and the objects destroyed while cleaning up
  // after a failed read.
  std::vector<std::pair<ARoot*, uint64_t>> m_created;
  std::vector<uint64_t> m_adopted;
  std::unordered_set<const ARoot*> m_destroyed;
  int m_nReadDepth = 0;
};

/// Writes the text up to its first 0 character: UTF-16 when the archive IsUnicode, else in the
/// ANSI code page. A loading archive raises readOnly.
ZR_API AArchive& operator<<(AArchive& ar, const AString& s);
/// Reads a string in either stored form; unchanged while the archive skips. Damaged data raise.
ZR_API AArchive& operator>>(AArchive& ar, AString& s);
/// Writes `object`, or its down-level substitute when the archive's version is older.
ZR_API AArchive& operator<<(AArchive& ar, const ARoot* object);
/// `object` = ar.torviReadObject().
ZR_API AArchive& operator>>(AArchive& ar, ARoot*& object);
