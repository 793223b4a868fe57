// ALanguage: the user-interface language of the installation, worked out once from the language
// of the resource library "AppLoc" (libAppLoc.so, found by the dynamic linker's ordinary search)
// and handed out as a Windows language identifier, a short code, a three-letter code and a
// language folder name; and the language of the library's own resource library
// <application folder>/Program(x64)/libZRUtilLoc.so.
//
// A resource library declares its texts and their language with ZR_RESOURCE_MODULE
// (zrutil/platform/text/ResourceModule.h). Without one, the language is 1033 (English, United
// States).
//
//   AString base;  int doubleByte;
//   AString folder = getLanguageFolder(base, doubleByte);   // "German", base "German", 0
#pragma once
/// \file
/// \ingroup layer_host

#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/CString.h"

/// The application language: the language that libAppLoc.so declares, 0 when it declares no
/// table, 1033 when it cannot be loaded. Read at the first call and kept for the process's life.
ZR_API unsigned short GetApplicationLanguage();
/// 1 when the application language is 1028, 1041, 1042 or 2052 (Chinese, Japanese, Korean).
ZR_API int IsDoubleByteLanguage();
/// The short code of the application language ("de", "zh-TW", "en-UK"; "en" for a language
/// not in the table). Kept after the first call.
ZR_API AString getLanguage();
/// The three-letter code ("ger", "chi_tr"; "eng" for a language not in the table). Kept after
/// the first call.
ZR_API CString getCLLanguage();
/// The language folder ("German", "Chi_Trad", "English_UK"); `baseFolder` gets the folder of
/// the language family whose shared files it uses ("English" for Danish, Finnish, Hebrew, Dutch,
/// Russian and British English) and `doubleByte` IsDoubleByteLanguage's answer for it.
ZR_API AString getLanguageFolder(AString& baseFolder, int& doubleByte);
/// The English name of the language of `<application folder>/Program(x64)/libZRUtilLoc.so`, by
/// its primary language (the low 8 bits): "Japanese", "English", "French", "Italian", "German",
/// "Spanish", "Korean", "Chi_Simp" (any Chinese) or "Russian"; "English" for any other and when
/// the file cannot be loaded. Reads the file at every call.
ZR_API AString GetCurrentLanguage();
