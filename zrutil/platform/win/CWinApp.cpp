// CWinApp: the application's names and its registry keys.
#include "zrutil/platform/win/CWinApp.h"

// A null name is stored as empty; the registry and profile names start empty, so openKey returns
// null until SetRegistryKey runs.
CWinApp::CWinApp(const char16_t* appName) : m_appName(appName ? appName : u"") {}

CWinApp::~CWinApp() = default;

void CWinApp::SetRegistryKey(const char16_t* keyName) {
  m_registryKey = keyName ? keyName : u"";
  // This overwrites any earlier SetProfileName, so SetProfileName must be called after
  // SetRegistryKey to take effect.
  m_profileName = m_appName;
}

void CWinApp::SetProfileName(const char16_t* profileName) {
  m_profileName = profileName ? profileName : u"";
}

HKEY CWinApp::openKey(HKEY root) const {
  if (m_registryKey.empty() || m_profileName.empty()) return nullptr;
  // Each name is one level, whatever it contains, so a name is never taken for a path.
  if (m_registryKey.find(u'\\') != std::u16string::npos ||
      m_profileName.find(u'\\') != std::u16string::npos) {
    return nullptr;
  }
  // Example: registry key "Acme" and profile "Designer" give "Software\Acme\Designer" below
  // `root`.
  const std::u16string path = u"Software\\" + m_registryKey + u"\\" + m_profileName;
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                        nullptr, &key, nullptr);
  return status == ERROR_SUCCESS ? key : nullptr;
}

HKEY CWinApp::GetAppRegistryKey() const {
  return openKey(HKEY_CURRENT_USER);
}

HKEY CWinApp::GetMachineRegistryKey() const {
  return openKey(HKEY_LOCAL_MACHINE);
}

HKEY CWinApp::GetSectionKey(const char16_t* section) const {
  if (!section || !*section) return nullptr;
  HKEY app = GetAppRegistryKey();
  if (!app) return nullptr;
  HKEY key = nullptr;
  const LSTATUS status =
      RegCreateKeyEx(app, section, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  // The application key is closed whether or not the section opened; only the section key goes to
  // the caller.
  RegCloseKey(app);
  return status == ERROR_SUCCESS ? key : nullptr;
}
