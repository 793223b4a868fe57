// WinTypes's former include path, kept for hosts that include it: the header lives in
// zrutil/platform/win/ now.
#pragma once
/// \file
/// \ingroup layer_platform

#include "zrutil/platform/win/WinTypes.h"
