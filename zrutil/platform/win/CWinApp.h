// CWinApp: the framework's application object, reduced to what the library needs of it: the
// application name, the registry key name (usually the company) and the profile name, and the
// application's per-user registry key HKEY_CURRENT_USER\Software\<key name>\<profile name>.
//
//   CWinApp app(u"Designer");
//   app.SetRegistryKey(u"Acme");                // profile name becomes "Designer"
//   HKEY key = app.GetAppRegistryKey();         // ...\Software\Acme\Designer; RegCloseKey it
#pragma once
/// \file
/// \ingroup layer_platform

#include <string>

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/Registry.h"

/// The application object, reduced to what the library needs of it: the application name, the
/// registry key name (usually the company) and the profile name, which together name the
/// application's registry keys. The keys live in the library's registry store (Registry.h);
/// every key handed out is the caller's to close with RegCloseKey. Set the names before other
/// threads read them: the setters are not synchronised.
/// \ingroup layer_platform
class ZR_API CWinApp {
 public:
  /// An application called `appName` (null: empty), with no registry key name yet.
  explicit CWinApp(const char16_t* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  /// Sets the registry key name and makes the application name the profile name.
  void SetRegistryKey(const char16_t* keyName);
  /// Sets the profile name (the level below the registry key name).
  void SetProfileName(const char16_t* profileName);

  /// The application name given to the constructor (empty for null).
  const std::u16string& GetAppName() const { return m_appName; }
  /// The registry key name; empty until SetRegistryKey.
  const std::u16string& GetRegistryKeyName() const { return m_registryKey; }
  /// The profile name; empty until SetRegistryKey or SetProfileName.
  const std::u16string& GetProfileName() const { return m_profileName; }

  /// Opens, creating the levels when missing,
  /// `HKEY_CURRENT_USER\Software\<registry key name>\<profile name>` with read and write
  /// access. The caller closes it with RegCloseKey. Null when no registry key name or profile
  /// name is set, when either contains a backslash (each is one level), or the registry fails.
  HKEY GetAppRegistryKey() const;
  /// The same path below HKEY_LOCAL_MACHINE: the application's per-machine key; null as above.
  HKEY GetMachineRegistryKey() const;
  /// Opens (creating when missing) the subkey `section` (a path of one or more levels) of the
  /// application key, with read and write access; null for a null or empty `section` or on
  /// failure. The caller closes it with RegCloseKey.
  HKEY GetSectionKey(const char16_t* section) const;

 private:
  HKEY openKey(HKEY root) const;

  std::u16string m_appName;
  std::u16string m_registryKey;
  std::u16string m_profileName;
};
