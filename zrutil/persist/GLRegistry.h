// GLRegistry's former include path, kept for hosts that include it: the header lives in
// zrutil/settings/ now.
#pragma once
/// \file
/// \ingroup layer_settings

#include "zrutil/settings/GLRegistry.h"
