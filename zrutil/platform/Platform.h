// The platform layer in one include: the POSIX-facing classes of base/, text/, os/ and seams/
// (the Windows-shaped classes of win/ are included by name). Below is how every function of
// those folders reports failure; their headers say only what differs.
//
// How the platform layer reports failure
//
//  - A function that can fail returns an `int` status: 0 when it worked, else the errno value
//    that says why (ENOENT, EACCES, ENOSPC, ...). The socket calls return the Windows socket
//    numbers instead (WSAECONNREFUSED, WSAETIMEDOUT, ...: Socket::winsockError maps them),
//    because the transports above hand those to callers that compare them with Windows codes.
//  - A function that only says whether it worked returns `bool`; why it failed, when that
//    matters, is in errno right after the call (the header says so where it is set).
//  - Out-parameters hold a stated "nothing" on failure (-1 for a descriptor, an empty string or
//    list, a null stream), never a half-made value.
//  - Nothing here throws for an expected failure of the system (a missing file, a refused
//    connection, a full disk); running out of memory throws std::bad_alloc. The one exception to
//    the rule is NamedMutex, whose lock and try_lock are the standard Lockable calls and so throw
//    std::system_error as std::mutex does. Nothing in base/, text/ or os/ shows a message:
//    callers (and the seams they install) decide what a user sees.
//  - Every status and every "did it work" result is [[nodiscard]]. Code that has a reason to
//    ignore one says so with `(void)` and a comment (a close on an error path, whose own error
//    would hide the first one).
//  - Descriptors are owned by zr::platform::UniqueFd (os/UniqueFd.h) wherever an early return
//    could otherwise leak one; a bare `int` descriptor in a signature is the caller's to close.
//
// The Windows-shaped classes of win/ keep the results their shapes have: the CException family
// (CFileException, CArchiveException, CMemoryException), HRESULT for IStorage and IStream, and
// LSTATUS for the registry calls.
#pragma once
/// \file
/// \ingroup layer_platform

#include "zrutil/platform/base/Diagnostics.h"
#include "zrutil/platform/base/SingleThreaded.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/os/AppendFile.h"
#include "zrutil/platform/os/CalendarTime.h"
#include "zrutil/platform/os/ChildProcess.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/Library.h"
#include "zrutil/platform/os/NamedMutex.h"
#include "zrutil/platform/os/PluginLibrary.h"
#include "zrutil/platform/os/PosixFile.h"
#include "zrutil/platform/os/ProcessTable.h"
#include "zrutil/platform/os/Random.h"
#include "zrutil/platform/os/Socket.h"
#include "zrutil/platform/os/SystemInfo.h"
#include "zrutil/platform/os/Thread.h"
#include "zrutil/platform/os/UdevDevices.h"
#include "zrutil/platform/os/UniqueFd.h"
#include "zrutil/platform/os/UsbPort.h"
#include "zrutil/platform/os/UserFolders.h"
#include "zrutil/platform/seams/EventPump.h"
#include "zrutil/platform/seams/ForegroundWindow.h"
#include "zrutil/platform/seams/MessageBoxPresenter.h"
#include "zrutil/platform/seams/UpdatePromptPresenter.h"
#include "zrutil/platform/seams/WindowMessages.h"
#include "zrutil/platform/text/CodePage.h"
#include "zrutil/platform/text/LocaleInfo.h"
#include "zrutil/platform/text/StringResources.h"
#include "zrutil/platform/text/WideFormat.h"
