// AMemFile's former include path, kept for hosts that include it: the header lives in
// zrutil/archive/ now.
#pragma once
/// \file
/// \ingroup layer_archive

#include "zrutil/archive/AMemFile.h"
