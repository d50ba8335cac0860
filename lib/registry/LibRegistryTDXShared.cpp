/*
 * Puts the shared subtree's name before the section and passes the result on as an ordinary
 * section to the product settings functions, which add the settings root.
 */
#include "registry/LibRegistryTDXShared.h"

#include "registry/LibRegistryTDX.h"
#include "registry/SectionPath.h"
#include "registry/SystemRegistry.h"

namespace tdx::reg {

std::wstring SharedSectionPath(const std::wstring& section) {
  return detail::AppendSection(kSharedSectionName, section);
}

std::wstring GetSharedSetting(KeyStore& store, const std::wstring& valueName,
                              const std::wstring& section, const std::wstring& defaultValue) {
  return GetProductSetting(store, valueName, SharedSectionPath(section), defaultValue);
}

std::wstring GetSharedSetting(const std::wstring& valueName, const std::wstring& section,
                              const std::wstring& defaultValue) {
  // The prefix is added only in the overload that takes a store; adding it here too would turn "A"
  // into "Shared\Shared\A".
  return GetSharedSetting(SystemRegistry(), valueName, section, defaultValue);
}

void SaveSharedSetting(KeyStore& store, const std::wstring& valueName, const std::wstring& value,
                       const std::wstring& section) {
  // All three texts have the same type, so a swapped order would still compile: a save takes value
  // before section.
  SaveProductSetting(store, valueName, value, SharedSectionPath(section));
}

void SaveSharedSetting(const std::wstring& valueName, const std::wstring& value,
                       const std::wstring& section) {
  SaveSharedSetting(SystemRegistry(), valueName, value, section);
}

}  // namespace tdx::reg
