// The file-error record of the library's file operations.
#include "zrutil/core/AFileException.h"

IMPLEMENT_DYNAMIC(AFileException, CFileException)
