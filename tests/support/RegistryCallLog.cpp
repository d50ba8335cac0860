#include "support/RegistryCallLog.h"

#include <windows.h>
#include <winternl.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace tdx::test {
namespace {

using OpenKeyExA = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
using CreateKeyExA = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                                   PHKEY, LPDWORD);
using CloseKey = LONG(WINAPI*)(HKEY);
using DeleteKeyA = LONG(WINAPI*)(HKEY, LPCSTR);
using QueryInfoKeyA = LONG(WINAPI*)(HKEY, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                                    LPDWORD, LPDWORD, LPDWORD, LPDWORD, PFILETIME);
using EnumKeyExA = LONG(WINAPI*)(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPSTR, LPDWORD, PFILETIME);
using QueryValueExA = LONG(WINAPI*)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using SetValueExA = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD);
using DeleteOpenKey = NTSTATUS(NTAPI*)(HANDLE);

// The system's own entry points, as the import table held them before the wrappers replaced them.
struct Originals {
  // Each member stays null until the matching Hook::keep fills it, which happens before the slot
  // leads to the wrapper.
  OpenKeyExA openKey = nullptr;
  CreateKeyExA createKey = nullptr;
  CloseKey closeKey = nullptr;
  DeleteKeyA deleteKey = nullptr;
  QueryInfoKeyA queryInfo = nullptr;
  EnumKeyExA enumKey = nullptr;
  QueryValueExA queryValue = nullptr;
  SetValueExA setValue = nullptr;
  DeleteOpenKey ntDeleteKey = nullptr;
};

// Function-local, so that the wrappers work whenever the hooks go in, even before the program's
// static objects are made.
Originals& Original() {
  static Originals originals;
  return originals;
}
// Empty until SetRegistryCallSink gives one; rows made meanwhile are dropped, though key names are
// still recorded.
std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}
// Open handle to path below HKEY_CURRENT_USER, without braces. RememberKey adds entries and
// LogCloseKey removes them, because the system may give a closed handle's value to another key.
std::map<HKEY, std::string>& KeyNames() {
  static std::map<HKEY, std::string> names;
  return names;
}

void Emit(const std::string& row) {
  // Calling an empty std::function would throw std::bad_function_call into the code that made the
  // registry call.
  if (Sink()) {
    Sink()(row);
  }
}

// The root is tested first because it is a predefined handle that no logged call opened, so
// KeyNames() need not hold it.
std::string Key(HKEY key) {
  if (key == HKEY_CURRENT_USER) {
    return "HKCU";
  }
  if (key == nullptr) {
    return "0";
  }
  const auto found = KeyNames().find(key);
  return found == KeyNames().end() ? "?" : "{" + found->second + "}";
}

// Builds the full path from the parent's: "Sub" opened under the handle named Software\Tandrel
// becomes Software\Tandrel\Sub, and under an unknown parent ?\Sub. After a failed call *opened may
// hold anything, so nothing is recorded then.
void RememberKey(LONG status, HKEY parent, LPCSTR path, const HKEY* opened) {
  if (status != ERROR_SUCCESS || opened == nullptr || *opened == nullptr) {
    return;
  }
  std::string name = path != nullptr ? path : "";
  if (parent != HKEY_CURRENT_USER) {
    const auto found = KeyNames().find(parent);
    name = (found == KeyNames().end() ? "?" : found->second) + "\\" + name;
  }
  // Assignment rather than insert, so that a name left from an earlier use of the same handle
  // value is replaced.
  KeyNames()[*opened] = std::move(name);
}

// Quotes exactly count bytes, nulls included: the bytes a, 0, 10 and a double quote give
// "a\0\x0A\x22". Bytes from 0x80 up go through as they are, in the code page of the caller.
std::string Bytes(const char* data, std::size_t count) {
  std::string text = "\"";
  for (std::size_t i = 0; i < count; ++i) {
    // Unsigned, because a signed char from 0x80 up would be negative and pass the test for control
    // characters below.
    const auto byte = static_cast<unsigned char>(data[i]);
    if (byte == 0) {
      text += "\\0";
    } else if (byte < 0x20 || byte == '"') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text + "\"";
}

// Read up to its terminator, at most 64 bytes: a class buffer of a faulty caller may have none.
std::string Text(const char* text) {
  if (text == nullptr) {
    return "null";
  }
  std::size_t length = 0;
  // The length is tested first, so that the byte at index 64 is never read.
  while (length < 64 && text[length] != '\0') {
    ++length;
  }
  return Bytes(text, length);
}

// Out and Given look at the pointer alone, as what it points at may not be set yet. InOut reads
// the number behind it, so it must run before the system call overwrites that number.
std::string Out(const void* pointer) { return pointer != nullptr ? "out" : "null"; }
std::string Given(const void* pointer) { return pointer != nullptr ? "buffer" : "null"; }
std::string InOut(const DWORD* count) {
  return count != nullptr ? "&" + std::to_string(*count) : "null";
}
std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(value));
  return text;
}
// A name buffer of *length bytes, as the caller hands it over.
std::string NameBuffer(const char* name, const DWORD* length) {
  if (name == nullptr || length == nullptr) {
    return Given(name);
  }
  // One byte other than a blank makes it a plain buffer; a length of 5 with five blanks gives
  // blanks(5), and a length of 0 gives blanks(0).
  for (DWORD i = 0; i < *length; ++i) {
    if (name[i] != ' ') {
      return "buffer";
    }
  }
  return "blanks(" + std::to_string(*length) + ")";
}
// Signed decimal, so a failing NTSTATUS shows as a negative number: 0xC0000022 becomes
// -1073741790.
std::string Status(LONG status) { return " = " + std::to_string(status); }

// Sets the pattern of the wrappers: the row is built first, while the arguments are as the caller
// gave them, and the status goes back unchanged. The new key can be named only after the call,
// when *key holds its handle.
LONG WINAPI LogOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key) {
  std::string row = "RegOpenKeyExA(" + Key(root) + ", " + Text(path) + ", " +
                    std::to_string(options) + ", " + Hex(access) + ", " + Out(key) + ")";
  const LONG status = Original().openKey(root, path, options, access, key);
  RememberKey(status, root, path, key);
  Emit(row + Status(status));
  return status;
}

LONG WINAPI LogCreateKeyExA(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass, DWORD options,
                            REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key,
                            LPDWORD disposition) {
  std::string row = "RegCreateKeyExA(" + Key(root) + ", " + Text(path) + ", " +
                    std::to_string(reserved) + ", " + Text(keyClass) + ", " +
                    std::to_string(options) + ", " + Hex(access) + ", " + Given(security) + ", " +
                    Out(key) + ", " + Out(disposition) + ")";
  const LONG status = Original().createKey(root, path, reserved, keyClass, options, access,
                                           security, key, disposition);
  RememberKey(status, root, path, key);
  Emit(row + Status(status));
  return status;
}

// The row is built before the name is erased, or the key would show as "?".
LONG WINAPI LogCloseKey(HKEY key) {
  std::string row = "RegCloseKey(" + Key(key) + ")";
  const LONG status = Original().closeKey(key);
  KeyNames().erase(key);
  Emit(row + Status(status));
  return status;
}

LONG WINAPI LogDeleteKeyA(HKEY parent, LPCSTR name) {
  std::string row = "RegDeleteKeyA(" + Key(parent) + ", " + Text(name) + ")";
  const LONG status = Original().deleteKey(parent, name);
  Emit(row + Status(status));
  return status;
}

// keyClass is filled by the system, but its content on entry is shown, so a row tells what the
// caller left in the buffer.
LONG WINAPI LogQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved,
                             LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                             LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                             LPDWORD securityDescriptor, PFILETIME lastWrite) {
  std::string row = "RegQueryInfoKeyA(" + Key(key) + ", " + Text(keyClass) + ", " +
                    InOut(classLength) + ", " + Given(reserved) + ", " + Out(subKeys) + ", " +
                    Out(maxSubKeyLength) + ", " + Out(maxClassLength) + ", " + Out(values) + ", " +
                    Out(maxValueNameLength) + ", " + Out(maxValueLength) + ", " +
                    Out(securityDescriptor) + ", " + Out(lastWrite) + ")";
  const LONG status = Original().queryInfo(
      key, keyClass, classLength, reserved, subKeys, maxSubKeyLength, maxClassLength, values,
      maxValueNameLength, maxValueLength, securityDescriptor, lastWrite);
  Emit(row + Status(status));
  return status;
}

LONG WINAPI LogEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                          LPSTR keyClass, LPDWORD classLength, PFILETIME lastWrite) {
  // nameLength is used twice, as the extent of the name buffer and as a number of its own; after
  // the call it would hold the length of the name found.
  std::string row = "RegEnumKeyExA(" + Key(key) + ", " + std::to_string(index) + ", " +
                    NameBuffer(name, nameLength) + ", " + InOut(nameLength) + ", " +
                    Given(reserved) + ", " + Given(keyClass) + ", " + InOut(classLength) + ", " +
                    Out(lastWrite) + ")";
  const LONG status =
      Original().enumKey(key, index, name, nameLength, reserved, keyClass, classLength, lastWrite);
  Emit(row + Status(status));
  return status;
}

LONG WINAPI LogQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE data, LPDWORD count) {
  std::string row = "RegQueryValueExA(" + Key(key) + ", " + Text(valueName) + ", " +
                    Given(reserved) + ", " + InOut(type) + ", " + Given(data) + ", " +
                    InOut(count) + ")";
  const LONG status = Original().queryValue(key, valueName, reserved, type, data, count);
  Emit(row + Status(status));
  return status;
}

LONG WINAPI LogSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                           DWORD count) {
  // Data is input here, so it is shown in full by its count and not up to a null: "ab" stored with
  // its terminator gives "ab\0" and a count of 3.
  const std::string shown =
      data != nullptr ? Bytes(reinterpret_cast<const char*>(data), count) : "null";
  std::string row = "RegSetValueExA(" + Key(key) + ", " + Text(valueName) + ", " +
                    std::to_string(reserved) + ", " + std::to_string(type) + ", " + shown + ", " +
                    std::to_string(count) + ")";
  const LONG status = Original().setValue(key, valueName, reserved, type, data, count);
  Emit(row + Status(status));
  return status;
}

using GetProcAddressCall = FARPROC(WINAPI*)(HMODULE, LPCSTR);
GetProcAddressCall& OriginalGetProcAddress() {
  static GetProcAddressCall original = nullptr;
  return original;
}

// The module's file name without its folder, in small letters, as the loader compares it.
std::string ModuleName(HMODULE module) {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(module, path, MAX_PATH);
  std::string name(path, length);
  name.erase(0, name.find_last_of('\\') + 1);
  for (char& c : name) {
    c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

FARPROC WINAPI LogGetProcAddress(HMODULE module, LPCSTR name) {
  // A name whose pointer fits in 16 bits is an ordinal.
  const bool ordinal = (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
  std::string row =
      "GetProcAddress(" + ModuleName(module) + ", " +
      (ordinal ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : Text(name)) + ")";
  FARPROC found = OriginalGetProcAddress()(module, name);
  Emit(row + (found != nullptr ? " = found" : " = null"));
  return found;
}

// The name stays in KeyNames() after the delete, because the handle remains open and its
// RegCloseKey row still needs it.
NTSTATUS NTAPI LogNtDeleteKey(HANDLE key) {
  std::string row = "NtDeleteKey(" + Key(static_cast<HKEY>(key)) + ")";
  const NTSTATUS status = Original().ntDeleteKey(key);
  Emit(row + Status(status));
  return status;
}

// Through void (*)(), the cast that changes a function pointer's type without a warning.
template <typename Call>
Call As(ULONG_PTR address) {
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(address));
}
// The reverse of As: turns a wrapper into the integer form that an import slot holds.
template <typename Call>
ULONG_PTR AddressOf(Call call) {
  return reinterpret_cast<ULONG_PTR>(reinterpret_cast<void (*)()>(call));
}

// Ties an imported name to its wrapper and to the step that stores the slot's old address, cast to
// its own type, in the right member of Original(). The lambdas capture nothing, so they convert to
// plain function pointers.
struct Hook {
  const char* name;
  ULONG_PTR wrapper;
  void (*keep)(ULONG_PTR original);
};

// Made on first use, like the state above: the casts of the wrappers' addresses run as code.
const std::vector<Hook>& Hooks() {
  static const std::vector<Hook> hooks = {
      {"RegOpenKeyExA", AddressOf(&LogOpenKeyExA),
       [](ULONG_PTR a) { Original().openKey = As<OpenKeyExA>(a); }},
      {"RegCreateKeyExA", AddressOf(&LogCreateKeyExA),
       [](ULONG_PTR a) { Original().createKey = As<CreateKeyExA>(a); }},
      {"RegCloseKey", AddressOf(&LogCloseKey),
       [](ULONG_PTR a) { Original().closeKey = As<CloseKey>(a); }},
      {"RegDeleteKeyA", AddressOf(&LogDeleteKeyA),
       [](ULONG_PTR a) { Original().deleteKey = As<DeleteKeyA>(a); }},
      {"RegQueryInfoKeyA", AddressOf(&LogQueryInfoKeyA),
       [](ULONG_PTR a) { Original().queryInfo = As<QueryInfoKeyA>(a); }},
      {"RegEnumKeyExA", AddressOf(&LogEnumKeyExA),
       [](ULONG_PTR a) { Original().enumKey = As<EnumKeyExA>(a); }},
      {"RegQueryValueExA", AddressOf(&LogQueryValueExA),
       [](ULONG_PTR a) { Original().queryValue = As<QueryValueExA>(a); }},
      {"RegSetValueExA", AddressOf(&LogSetValueExA),
       [](ULONG_PTR a) { Original().setValue = As<SetValueExA>(a); }},
      {"NtDeleteKey", AddressOf(&LogNtDeleteKey),
       [](ULONG_PTR a) { Original().ntDeleteKey = As<DeleteOpenKey>(a); }},
  };
  return hooks;
}

// The page of the import table may be read-only, so it is made writable for the one store and then
// given its former protection. The second call needs a place for the old protection too, and
// reuses the variable.
void Replace(ULONG_PTR* slot, ULONG_PTR value) {
  DWORD protection = 0;
  ::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
  *slot = value;
  ::VirtualProtect(slot, sizeof *slot, protection, &protection);
}

// The hook of the import named name, or null when none of hooks is for it.
const Hook* HookFor(const std::vector<Hook>& hooks, const char* name) {
  for (const Hook& hook : hooks) {
    if (std::strcmp(hook.name, name) == 0) {
      return &hook;
    }
  }
  return nullptr;
}

// Points this module's import slots of the hooks' names at their wrappers; returns the names of
// the hooks that the import table holds.
std::vector<const char*> HookImports(const std::vector<Hook>& hooks) {
  auto* const base = reinterpret_cast<unsigned char*>(::GetModuleHandleA(nullptr));
  const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<const char*> found;
  for (auto* module =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       imports.VirtualAddress != 0 && module->Name != 0; ++module) {
    // The names stand in the lookup table; the slots that calls go through, in the address table.
    const auto* names =
        reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; module->OriginalFirstThunk != 0 && names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        continue;
      }
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      const char* name = reinterpret_cast<const char*>(byName->Name);
      const Hook* hook = HookFor(hooks, name);
      if (hook == nullptr) {
        continue;
      }
      if (slots->u1.Function != hook->wrapper) {
        hook->keep(slots->u1.Function);
        Replace(&slots->u1.Function, hook->wrapper);
      }
      found.push_back(hook->name);
    }
  }
  return found;
}

}  // namespace

std::vector<std::string> LogRegistryImports() {
  const std::vector<const char*> found = HookImports(Hooks());
  std::vector<std::string> missing;
  for (const Hook& hook : Hooks()) {
    bool present = false;
    for (const char* name : found) {
      present = present || std::strcmp(name, hook.name) == 0;
    }
    if (!present) {
      missing.emplace_back(hook.name);
    }
  }
  return missing;
}

bool LogProcedureLookups() {
  static const std::vector<Hook> hooks = {
      {"GetProcAddress", AddressOf(&LogGetProcAddress),
       [](ULONG_PTR a) { OriginalGetProcAddress() = As<GetProcAddressCall>(a); }},
  };
  return !HookImports(hooks).empty();
}

void SetRegistryCallSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }

}  // namespace tdx::test
