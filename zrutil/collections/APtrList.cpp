// APtrList: the out-of-line members of the pointer list; the node work lives in AListCore.
#include "zrutil/collections/APtrList.h"

ZR_IMPLEMENT_PERSISTENT(APtrList)

APtrList::~APtrList() {
  RemoveAll();
}

void APtrList::AddHead(APtrList* other) {
  if (other != nullptr) m_list.prependFrom(other->m_list);
}

void APtrList::AddTail(APtrList* other) {
  if (other != nullptr) m_list.appendFrom(other->m_list);
}
