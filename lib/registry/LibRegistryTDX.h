#pragma once
// The product family's string settings under HKEY_CURRENT_USER\Software\Tandrel, by section.
// A section is a key path below the settings root, used as it stands ("A\B" reaches a key
// further down). Reads never raise and never create a key; writes create every missing key.

#include <string>

#include "key_store/KeyStore.h"

namespace tdx::reg {

// The settings root below HKEY_CURRENT_USER, Software\Tandrel, as its parent's path and its own
// name: the key that a wipe deletes, and every setting's location lies below it.
inline constexpr const wchar_t* kSettingsParentPath = L"Software";
inline constexpr const wchar_t* kSettingsKeyName = L"Tandrel";

// "Software\Tandrel" for an empty section, otherwise "Software\Tandrel\" followed by the section.
std::wstring SettingsKeyPath(const std::wstring& section);

// The value's text, or defaultValue on any failure (missing key or value, refused access, ...).
std::wstring GetProductSetting(KeyStore& store, const std::wstring& valueName,
                               const std::wstring& section, const std::wstring& defaultValue);
std::wstring GetProductSetting(const std::wstring& valueName, const std::wstring& section,
                               const std::wstring& defaultValue);

// Writes a REG_SZ value, creating the section's key and every missing key above it. A failure
// reaches the caller as the RaisedError of the failing registry call, unchanged.
void SaveProductSetting(KeyStore& store, const std::wstring& valueName, const std::wstring& value,
                        const std::wstring& section);
void SaveProductSetting(const std::wstring& valueName, const std::wstring& value,
                        const std::wstring& section);

}  // namespace tdx::reg
