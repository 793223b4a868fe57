// ZRMessageBox's former include path, kept for hosts that include it: the message boxes live in
// the core layer (the archive and the path listing ask the user through them).
#pragma once
/// \file
/// \ingroup layer_runtime

#include "zrutil/core/ZRMessageBox.h"
