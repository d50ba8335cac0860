// The listing of a folder through the handle that holds it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file/LibFileInternal.h"

namespace tdx::file {

DWORD ListHeld(FileCalls& calls, HANDLE folder, std::vector<Listed>& entries) {
  constexpr DWORD kSize = 64 * 1024;
  // Of 64-bit words, so that the entries' 64-bit fields are aligned.
  std::vector<std::uint64_t> buffer(kSize / sizeof(std::uint64_t));
  FILE_INFO_BY_HANDLE_CLASS infoClass = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (calls.GetFileInformationByHandleEx(folder, infoClass, buffer.data(), kSize) == 0) {
      const DWORD status = FailureStatus();
      return status == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : status;
    }
    infoClass = FileIdBothDirectoryInfo;
    const auto* bytes = reinterpret_cast<const std::byte*>(buffer.data());
    for (std::size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
      entries.push_back({std::wstring(entry->FileName, entry->FileNameLength / sizeof(WCHAR)),
                         static_cast<std::uint64_t>(entry->FileId.QuadPart),
                         entry->FileAttributes});
      if (entry->NextEntryOffset == 0) {
        break;
      }
      offset += entry->NextEntryOffset;
    }
  }
}

}  // namespace tdx::file
