#pragma once
// The DLL names in a PE image's import and delay-import tables, and the functions of its import
// table, read from the image as the loader maps it: a loaded module, or a file mapped with
// LOAD_LIBRARY_AS_IMAGE_RESOURCE; and a loaded module's slot for one imported function.

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tdx::test {

namespace detail {

template <typename T>
const T* At(const BYTE* base, DWORD rva) {
  return reinterpret_cast<const T*>(base + rva);
}

// The start of a module handle's image, of either kind: the low bits of a resource mapping's
// handle only mark it.
inline const BYTE* Base(HMODULE image) {
  return reinterpret_cast<const BYTE*>(reinterpret_cast<std::uintptr_t>(image) &
                                       ~std::uintptr_t{3});
}

// The image's data directories, from its headers.
inline const IMAGE_DATA_DIRECTORY* Directories(const BYTE* base) {
  const auto* dos = At<IMAGE_DOS_HEADER>(base, 0);
  return At<IMAGE_NT_HEADERS32>(base, static_cast<DWORD>(dos->e_lfanew))
      ->OptionalHeader.DataDirectory;
}

}  // namespace detail

// The DLL names of both tables, as the image spells them, the import table's first.
inline std::vector<std::string> ImportedDlls(HMODULE image) {
  const BYTE* base = detail::Base(image);
  const IMAGE_DATA_DIRECTORY* directories = detail::Directories(base);
  std::vector<std::string> names;
  const DWORD imports = directories[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  if (imports != 0) {
    for (const auto* d = detail::At<IMAGE_IMPORT_DESCRIPTOR>(base, imports); d->Name != 0; ++d) {
      names.emplace_back(detail::At<char>(base, d->Name));
    }
  }
  const DWORD delayed = directories[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].VirtualAddress;
  if (delayed != 0) {
    for (const auto* d = detail::At<IMAGE_DELAYLOAD_DESCRIPTOR>(base, delayed); d->DllNameRVA != 0;
         ++d) {
      names.emplace_back(detail::At<char>(base, d->DllNameRVA));
    }
  }
  return names;
}

namespace detail {

// Calls visit(dll, function, slot) for every function of the import table, in the table's order:
// the DLL as the image spells it, the function's name or "#N" for an import by ordinal, and the
// address of the address-table slot through which a loaded module calls it.
template <typename Visit>
void ForEachImport(const BYTE* base, Visit visit) {
  const DWORD imports = Directories(base)[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  if (imports == 0) {
    return;
  }
  for (const auto* d = At<IMAGE_IMPORT_DESCRIPTOR>(base, imports); d->Name != 0; ++d) {
    const char* dll = At<char>(base, d->Name);
    // The names stand in the lookup table; the address table holds the same until it is bound.
    const DWORD lookup = d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk;
    DWORD slot = d->FirstThunk;
    for (const auto* thunk = At<IMAGE_THUNK_DATA32>(base, lookup); thunk->u1.AddressOfData != 0;
         ++thunk, slot += sizeof(IMAGE_THUNK_DATA32)) {
      const std::string function =
          IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal)
              ? "#" + std::to_string(IMAGE_ORDINAL32(thunk->u1.Ordinal))
              : std::string(reinterpret_cast<const char*>(
                    At<IMAGE_IMPORT_BY_NAME>(base, thunk->u1.AddressOfData)->Name));
      visit(dll, function, base + slot);
    }
  }
}

}  // namespace detail

// Every function that the image's import table names, by DLL in small letters, in the table's
// order; an import by ordinal as "#N". The delay-import table is left to ImportedDlls.
inline std::vector<std::pair<std::string, std::string>> ImportedFunctions(HMODULE image) {
  std::vector<std::pair<std::string, std::string>> functions;
  detail::ForEachImport(detail::Base(image),
                        [&](const char* dll, const std::string& function, const BYTE* /*slot*/) {
                          std::string name = dll;
                          for (char& c : name) {
                            c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
                          }
                          functions.emplace_back(std::move(name), function);
                        });
  return functions;
}

// The address-table slot through which the loaded module calls the DLL's function by name, or
// null when its import table names none.
inline void** ImportSlot(HMODULE module, const char* dll, const char* function) {
  const BYTE* found = nullptr;
  detail::ForEachImport(
      detail::Base(module), [&](const char* imported, const std::string& name, const BYTE* slot) {
        if (found == nullptr && ::lstrcmpiA(imported, dll) == 0 && name == function) {
          found = slot;
        }
      });
  return reinterpret_cast<void**>(const_cast<BYTE*>(found));
}

// Whether the image's tables name the DLL (names compared as the loader does, in any case).
inline bool Imports(HMODULE image, const char* dll) {
  for (const std::string& name : ImportedDlls(image)) {
    if (::lstrcmpiA(name.c_str(), dll) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace tdx::test
