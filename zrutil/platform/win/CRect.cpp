// CRect: the framework's rectangle members over RECT's four edges.
#include "zrutil/platform/win/CRect.h"

#include <cstdint>

namespace {

// a + b and a - b on 32 bits, wrapping as Windows' arithmetic does; done in unsigned, where
// wrapping is defined, so extreme edges never overflow a signed int.
int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

CRect::CRect() : RECT{0, 0, 0, 0} {}

CRect::CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}

CRect::CRect(const RECT& rect) : RECT(rect) {}

int CRect::Width() const {
  return wrapSub(right, left);
}

int CRect::Height() const {
  return wrapSub(bottom, top);
}

BOOL CRect::IsRectEmpty() const {
  return right <= left || bottom <= top ? TRUE : FALSE;
}

BOOL CRect::PtInRect(POINT point) const {
  return point.x >= left && point.x < right && point.y >= top && point.y < bottom ? TRUE : FALSE;
}

void CRect::SetRect(int l, int t, int r, int b) {
  left = l;
  top = t;
  right = r;
  bottom = b;
}

void CRect::SetRectEmpty() {
  SetRect(0, 0, 0, 0);
}

void CRect::OffsetRect(int x, int y) {
  SetRect(wrapAdd(left, x), wrapAdd(top, y), wrapAdd(right, x), wrapAdd(bottom, y));
}

void CRect::InflateRect(int x, int y) {
  SetRect(wrapSub(left, x), wrapSub(top, y), wrapAdd(right, x), wrapAdd(bottom, y));
}

void CRect::DeflateRect(int x, int y) {
  SetRect(wrapAdd(left, x), wrapAdd(top, y), wrapSub(right, x), wrapSub(bottom, y));
}

bool CRect::operator==(const RECT& other) const {
  return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
}

bool CRect::operator==(const CRect& other) const {
  return *this == static_cast<const RECT&>(other);
}

CRect::operator LPRECT() {
  return this;
}

CRect::operator LPCRECT() const {
  return this;
}
