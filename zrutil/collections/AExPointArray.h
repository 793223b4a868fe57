// AExPointArray: a growable array of integer points, each with a type byte whose meaning is the
// caller's (e.g. move-to, line-to). Two parallel buffers whose capacity doubles when full; not a
// persistent class.
//
//   AExPointArray path;              // capacity 32
//   path.addPoint(POINT{0, 0}, 1);
//   path.offsetPoints(POINT{5, 5});
#pragma once
/// \file
/// \ingroup layer_collections

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/POINT.h"

/// A growable array of integer points, each with a type byte whose meaning is the caller's
/// (move-to, line-to, ...), kept in two parallel buffers whose capacity doubles when full. Not
/// persistent; element access is unchecked.
/// \ingroup layer_collections
class ZR_API AExPointArray {
 public:
  /// An empty array with room for `capacity` points; a capacity below 1 is taken as 1 so that
  /// doubling can always grow it.
  explicit AExPointArray(int capacity = 32);
  /// Copies the capacity, the count and both buffers.
  AExPointArray(const AExPointArray& other);
  /// Makes this array a copy of `other` (capacity, count and both buffers); self-assignment
  /// changes nothing.
  AExPointArray& operator=(const AExPointArray& other);
  ~AExPointArray();

  /// Stores `p` with `type` after the last point, doubling the capacity first when it is full.
  void addPoint(const POINT& p, unsigned char type);
  /// Appends all of `other`'s points and types (`other` may be this array), doubling the
  /// capacity until it exceeds the combined count.
  void addPoint(const AExPointArray& other);
  /// Forgets the points; the buffers are kept.
  void clearContents() noexcept { m_count = 0; }
  /// The number of points.
  int getSize() const noexcept { return m_count; }
  /// Point `index` (0 <= index < getSize(); unchecked).
  POINT& getPoint(int index) { return m_points[index]; }
  /// Point `index`, as getPoint (unchecked).
  POINT& operator[](int index) { return m_points[index]; }
  /// A copy of point `index` (unchecked).
  POINT operator[](int index) const { return m_points[index]; }
  /// Replaces point `index` (unchecked); its type byte stays.
  void setPoint(int index, const POINT& p) { m_points[index] = p; }
  /// The getSize() points, contiguous; invalidated when the capacity grows.
  POINT* getData() noexcept { return m_points; }
  /// The getSize() points, contiguous; invalidated when the capacity grows.
  const POINT* getData() const noexcept { return m_points; }
  /// The type bytes, one per point in the same order; invalidated when the capacity grows.
  unsigned char* getTypes() noexcept { return m_types; }
  /// The type bytes, one per point in the same order; invalidated when the capacity grows.
  const unsigned char* getTypes() const noexcept { return m_types; }
  /// Adds d.x and d.y to every point; nothing when both are 0.
  void offsetPoints(const POINT& d);
  /// The number of points the buffers hold before the next doubling.
  int getCapacity() const noexcept { return m_capacity; }

 protected:
  /// Frees both buffers and allocates new ones of `capacity` (at least 1) points; count 0.
  void reset(int capacity);

 private:
  /// Reallocates both buffers to `capacity` points, keeping the first m_count.
  void reallocate(int capacity);

  int m_capacity = 0;
  int m_count = 0;
  POINT* m_points = nullptr;
  unsigned char* m_types = nullptr;
};
