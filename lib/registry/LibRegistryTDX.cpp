/*
 * Turns a section and a value name into a location under HKEY_CURRENT_USER and leaves the registry
 * work to the general string routines; the overloads without a store do the same on the process's
 * own.
 */
#include "registry/LibRegistryTDX.h"

#include "registry/LibRegistry.h"
#include "registry/SectionPath.h"
#include "registry/SystemRegistry.h"

namespace tdx::reg {

std::wstring SettingsKeyPath(const std::wstring& section) {
  // The inner call gives "Software\Tandrel"; section "A\B" then makes it "Software\Tandrel\A\B".
  return detail::AppendSection(detail::AppendSection(kSettingsParentPath, kSettingsKeyName),
                               section);
}

std::wstring GetProductSetting(KeyStore& store, const std::wstring& valueName,
                               const std::wstring& section, const std::wstring& defaultValue) {
  return GetStringValue(store, kHkeyCurrentUser, SettingsKeyPath(section), valueName, defaultValue);
}

std::wstring GetProductSetting(const std::wstring& valueName, const std::wstring& section,
                               const std::wstring& defaultValue) {
  return GetProductSetting(SystemRegistry(), valueName, section, defaultValue);
}

// Pass-through: holds no key, so a failure travels on as it was raised.
void SaveProductSetting(KeyStore& store, const std::wstring& valueName, const std::wstring& value,
                        const std::wstring& section) {
  // The key is opened with exactly KEY_WRITE, the one access for which OpenKey creates a missing
  // key and tries again.
  SetStringValue(store, kHkeyCurrentUser, SettingsKeyPath(section), valueName, value);
}

void SaveProductSetting(const std::wstring& valueName, const std::wstring& value,
                        const std::wstring& section) {
  SaveProductSetting(SystemRegistry(), valueName, value, section);
}

}  // namespace tdx::reg
