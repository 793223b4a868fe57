// AStringList: a list of strings addressed by 1-based positions, with a current position.
//
// Position n is the n-th string; 0 means none. The position-based getters copy the string into
// a scratch string and return a reference to it. The current position is set by AddHead,
// AddTail, Find, GetHeadPosition, GetTailPosition and CopyList only.
//   AStringList list;
//   list.AddTail(u"a"); list.AddTail(u"b");
//   for (long pos = list.GetHeadPosition(); pos != 0;) use(list.GetNext(pos));
#pragma once
/// \file
/// \ingroup layer_collections

#include <vector>

#include "zrutil/core/ARoot.h"
#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"

/// A list of strings addressed by 1-based positions (0 means none) with a current position,
/// persistent under the name "AStringList". The writable GetNext, GetPrev and GetAt return a
/// scratch string that the next such call overwrites. Not synchronised.
/// \ingroup layer_collections
class ZR_API AStringList : public ARoot {
  ZR_DECLARE_PERSISTENT(AStringList)

 public:
  /// The argument is not used (it mirrors the linked lists' block size).
  explicit AStringList(int blockSize = 10);
  /// Copies the strings and the current position.
  AStringList(const AStringList&) = default;
  /// Copies the strings and the current position.
  AStringList& operator=(const AStringList&) = default;
  ~AStringList() override;
  /// The archive form: tag 1 the count, tag 2 the strings. Reading appends to the list.
  int torviSerialize(AArchive& ar) override;

  /// The number of strings, which is also the last valid position.
  long GetCount() const { return static_cast<long>(m_strings.size()); }
  /// True when the list holds no string.
  bool IsEmpty() const { return m_strings.empty(); }

  /// Inserts at the front; the current position becomes 1, which is returned. Null is "".
  long AddHead(const char16_t* text);
  /// Appends; the current position becomes the new count, which is returned. Null is "".
  long AddTail(const char16_t* text);
  /// Inserts all of `other`'s strings at the front, in order (null: nothing).
  void AddHead(const AStringList* other);
  /// Appends all of `other`'s strings (null: nothing).
  void AddTail(const AStringList* other);
  /// Replaces the contents with `other`'s (nothing when it is this list); current position 0.
  void CopyList(const AStringList& other);

  /// 1, which also becomes the current position; an empty list returns the current position.
  long GetHeadPosition();
  /// The count, which also becomes the current position; an empty list returns the current
  /// position.
  long GetTailPosition();
  /// The current position.
  long GetCurrentPosition() const { return m_current; }

  /// For 1 <= pos <= count: the scratch string set to string `pos`, and `pos` advanced (0 after
  /// the last). Otherwise `pos` becomes 0 and the scratch string empty.
  AString& GetNext(long& pos);
  /// A copy of string `pos`, advancing `pos` (0 after the last); "" with `pos` 0 when `pos` is
  /// invalid.
  AString GetNext(long& pos) const;
  /// As GetNext, moving backwards (0 before the first).
  AString& GetPrev(long& pos);
  /// A copy of string `pos`, moving `pos` back (0 before the first); "" with `pos` 0 when
  /// `pos` is invalid.
  AString GetPrev(long& pos) const;
  /// The scratch string set to string `pos`, or empty for an invalid `pos`.
  AString& GetAt(long pos);
  /// A copy of string `pos`, or "" for an invalid `pos`.
  AString GetAt(long pos) const;

  /// The first string itself; on an empty list (a caller error) the emptied scratch string.
  AString& GetHead();
  /// A copy of the first string; "" on an empty list.
  AString GetHead() const;
  /// The last string itself; on an empty list (a caller error) the emptied scratch string.
  AString& GetTail();
  /// A copy of the last string; "" on an empty list.
  AString GetTail() const;

  /// Replaces string `pos`; ignored unless 1 <= pos <= count.
  void SetAt(long pos, const char16_t* text);
  /// For 0 <= pos <= count inserts `text` at position pos + 1 and returns `pos`; otherwise
  /// nothing happens and 0 is returned.
  long InsertAfter(long pos, const char16_t* text);
  /// For 1 <= pos <= count + 1 inserts `text` at position `pos` and returns pos + 1 (where the
  /// string that was at `pos` now stands); otherwise nothing happens and 0 is returned.
  long InsertBefore(long pos, const char16_t* text);

  /// The position of the first string equal to `text` (code unit by code unit; null matches
  /// ""), which becomes the current position; 0, leaving the current position, when none.
  long Find(const char16_t* text);
  /// As Find, beginning with position `start` itself; 0 when `start` is not within 1..count.
  long Find(const char16_t* text, long start);
  /// index + 1 for 0 <= index < count, else 0.
  long FindIndex(int index) const;

  /// Removes string `pos` (ignored unless 1 <= pos <= count).
  void RemoveAt(long pos);
  /// Removes and returns the first string; "" on an empty list (a caller error).
  AString RemoveHead();
  /// Removes and returns the last string; "" on an empty list (a caller error).
  AString RemoveTail();
  /// Removes every string; the current position is left as it was.
  void RemoveAll();

 private:
  bool valid(long pos) const { return pos >= 1 && pos <= GetCount(); }

  std::vector<AString> m_strings;
  AString m_scratch;
  long m_current = 0;
};
