#pragma once
// Settings that the product family's programs share: the subtree "Shared" directly below the
// settings root, and its sections. The same rules as LibRegistryTDX apply.

#include <string>

#include "key_store/KeyStore.h"

namespace tdx::reg {

inline constexpr const wchar_t* kSharedSectionName = L"Shared";

// "Shared" for an empty section, otherwise "Shared\" followed by the section; never empty, so the
// shared operations never address the settings root itself.
std::wstring SharedSectionPath(const std::wstring& section);

std::wstring GetSharedSetting(KeyStore& store, const std::wstring& valueName,
                              const std::wstring& section, const std::wstring& defaultValue);
std::wstring GetSharedSetting(const std::wstring& valueName, const std::wstring& section,
                              const std::wstring& defaultValue);

void SaveSharedSetting(KeyStore& store, const std::wstring& valueName, const std::wstring& value,
                       const std::wstring& section);
void SaveSharedSetting(const std::wstring& valueName, const std::wstring& value,
                       const std::wstring& section);

}  // namespace tdx::reg
