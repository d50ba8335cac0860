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

// Every function that the image's import table names, by DLL in small letters, in the table's
// order; an import by ordinal as "#N". The delay-import table is left to ImportedDlls.
inline std::vector<std::pair<std::string, std::string>> ImportedFunctions(HMODULE image) {
  const BYTE* base = detail::Base(image);
  const DWORD imports = detail::Directories(base)[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  std::vector<std::pair<std::string, std::string>> functions;
  if (imports == 0) {
    return functions;
  }
  for (const auto* d = detail::At<IMAGE_IMPORT_DESCRIPTOR>(base, imports); d->Name != 0; ++d) {
    std::string dll = detail::At<char>(base, d->Name);
    for (char& c : dll) {
      c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
    }
    // The names stand in the lookup table; the address table holds the same until it is bound.
    const DWORD lookup = d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk;
    for (const auto* thunk = detail::At<IMAGE_THUNK_DATA32>(base, lookup);
         thunk->u1.AddressOfData != 0; ++thunk) {
      if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal)) {
        functions.emplace_back(dll, "#" + std::to_string(IMAGE_ORDINAL32(thunk->u1.Ordinal)));
      } else {
        functions.emplace_back(
            dll, reinterpret_cast<const char*>(
                     detail::At<IMAGE_IMPORT_BY_NAME>(base, thunk->u1.AddressOfData)->Name));
      }
    }
  }
  return functions;
}

// The address-table slot through which the loaded module calls the DLL's function by name, or
// null when its import table names none.
inline void** ImportSlot(HMODULE module, const char* dll, const char* function) {
  auto* base = const_cast<BYTE*>(detail::Base(module));
  const DWORD imports = detail::Directories(base)[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  if (imports == 0) {
    return nullptr;
  }
  for (const auto* d = detail::At<IMAGE_IMPORT_DESCRIPTOR>(base, imports); d->Name != 0; ++d) {
    if (::lstrcmpiA(detail::At<char>(base, d->Name), dll) != 0 || d->OriginalFirstThunk == 0) {
      continue;
    }
    const auto* name = detail::At<IMAGE_THUNK_DATA32>(base, d->OriginalFirstThunk);
    auto* slot = reinterpret_cast<void**>(base + d->FirstThunk);
    for (; name->u1.AddressOfData != 0; ++name, ++slot) {
      if (!IMAGE_SNAP_BY_ORDINAL32(name->u1.Ordinal) &&
          ::lstrcmpA(reinterpret_cast<const char*>(
                         detail::At<IMAGE_IMPORT_BY_NAME>(base, name->u1.AddressOfData)->Name),
                     function) == 0) {
        return slot;
      }
    }
  }
  return nullptr;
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
