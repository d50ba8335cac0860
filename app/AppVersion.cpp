#include "AppVersion.h"

#include <cstring>
#include <vector>

namespace tdx::app {
namespace {

// The program's own path, however long.
std::string OwnPath() {
  std::vector<char> path(MAX_PATH);
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), size);
    if (length == 0) {
      return {};
    }
    if (length < size) {
      return {path.data(), length};
    }
    if (path.size() >= 32768) {
      return {};
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::wstring FormatCaption(const VS_FIXEDFILEINFO& version) {
  return std::wstring(kDesignCaption) + L" v" + std::to_wstring(HIWORD(version.dwFileVersionMS)) +
         L"." + std::to_wstring(LOWORD(version.dwFileVersionMS)) + L"." +
         std::to_wstring(LOWORD(version.dwFileVersionLS));
}

std::optional<VS_FIXEDFILEINFO> ReadOwnFileVersion() {
  const std::string path = OwnPath();
  if (path.empty()) {
    return std::nullopt;
  }
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) {
    return std::nullopt;
  }
  std::vector<unsigned char> data(size);
  if (::GetFileVersionInfoA(path.c_str(), 0, size, data.data()) == FALSE) {
    return std::nullopt;
  }
  void* block = nullptr;
  UINT length = 0;
  char root[] = "\\";
  if (::VerQueryValueA(data.data(), root, &block, &length) == FALSE || block == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  VS_FIXEDFILEINFO info{};
  std::memcpy(&info, block, sizeof info);
  if (info.dwSignature != VS_FFI_SIGNATURE) {
    return std::nullopt;
  }
  return info;
}

std::wstring ReadCaption() {
  const std::optional<VS_FIXEDFILEINFO> version = ReadOwnFileVersion();
  return version ? FormatCaption(*version) : std::wstring(kDesignCaption);
}

}  // namespace tdx::app
