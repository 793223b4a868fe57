// POSITION: the opaque place of an element in a list or a map.
//
// A position is the address of a list node or map entry, handed out by the container and given
// back to it; callers never look inside. A null position means "no position".
//
//   for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) use(list.GetNext(pos));
#pragma once
/// \file
/// \ingroup layer_collections

/// Never defined: only pointers to it exist.
struct __POSITION;
/// An opaque position inside a list or map; null means none.
typedef __POSITION* POSITION;
