#include "AppVersion.h"

#include <cstring>
#include <string_view>

#include "WiperIdentity.h"
#include "text/DecimalText.h"

namespace tdx::app {
namespace {

// The head of every block in a version resource: its length in bytes (children included), the
// length of its value and whether that value is text (1) or binary (0); a NUL-terminated UTF-16
// key follows, then the value on the next 32-bit boundary.
constexpr std::size_t kHeaderBytes = 3 * sizeof(WORD);
constexpr std::u16string_view kRootKey = u"VS_VERSION_INFO";

WORD ReadWord(std::span<const std::byte> bytes, std::size_t offset) {
  WORD value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace

std::wstring FormatCaption(const VS_FIXEDFILEINFO& version) {
  return std::wstring(kAppName.wide.data()) + L" v" + DecimalText(HIWORD(version.dwFileVersionMS)) +
         L"." + DecimalText(LOWORD(version.dwFileVersionMS)) + L"." +
         DecimalText(LOWORD(version.dwFileVersionLS));
}

std::optional<VS_FIXEDFILEINFO> ParseFixedFileInfo(std::span<const std::byte> block) {
  if (block.size() < kHeaderBytes) {
    return std::nullopt;
  }
  const std::size_t length = ReadWord(block, 0);
  const std::size_t valueLength = ReadWord(block, sizeof(WORD));
  if (length > block.size()) {
    return std::nullopt;
  }
  block = block.first(length);

  std::size_t offset = kHeaderBytes;
  for (const char16_t expected : kRootKey) {
    if (offset + sizeof(WORD) > block.size() || ReadWord(block, offset) != expected) {
      return std::nullopt;
    }
    offset += sizeof(WORD);
  }
  if (offset + sizeof(WORD) > block.size() || ReadWord(block, offset) != 0) {
    return std::nullopt;
  }
  offset += sizeof(WORD);
  offset = (offset + 3) & ~std::size_t{3};

  if (valueLength < sizeof(VS_FIXEDFILEINFO) || offset + sizeof(VS_FIXEDFILEINFO) > block.size()) {
    return std::nullopt;
  }
  VS_FIXEDFILEINFO info{};
  std::memcpy(&info, block.data() + offset, sizeof info);
  if (info.dwSignature != VS_FFI_SIGNATURE) {
    return std::nullopt;
  }
  return info;
}

std::optional<VS_FIXEDFILEINFO> ReadOwnFileVersion() {
  const HMODULE self = ::GetModuleHandleA(nullptr);
  const HRSRC found =
      ::FindResourceA(self, MAKEINTRESOURCEA(VS_VERSION_INFO), MAKEINTRESOURCEA(16));  // RT_VERSION
  if (found == nullptr) {
    return std::nullopt;
  }
  const DWORD size = ::SizeofResource(self, found);
  const HGLOBAL loaded = ::LoadResource(self, found);
  const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (data == nullptr || size == 0) {
    return std::nullopt;
  }
  // A resource of the loaded image: owned by the system for the life of the process.
  return ParseFixedFileInfo({static_cast<const std::byte*>(data), size});
}

std::wstring ReadCaption() {
  const std::optional<VS_FIXEDFILEINFO> version = ReadOwnFileVersion();
  return version ? FormatCaption(*version) : std::wstring(kAppName.wide.data());
}

}  // namespace tdx::app
