/*
 * Binds the cleanup logic to the real system: the overloads without a CleanupApi hand one shared
 * adapter, which forwards to user32 and LibFile, to the overloads that take one.
 */
#include "cleanup/modCleanProgramfiles.h"
#include "file/LibFile.h"
#include "text/AnsiText.h"

namespace tdx::cleanup {
namespace {

class SystemApi final : public CleanupApi {
 public:
  int ShowMessageBox(OwnerWindow owner, const std::wstring& text, const std::wstring& title,
                     std::uint32_t style) override {
    // The converted texts last until the full expression ends, so both pointers stay valid while
    // the modal box is open.
    return ::MessageBoxA(static_cast<HWND>(owner), ToAnsi(text).c_str(), ToAnsi(title).c_str(),
                         style);
  }
  std::wstring GetShellFolderPath(int folderId, bool addBackslash) override {
    return file::GetShellFolderPath(folderId, addBackslash);
  }
  file::FileDeletion DeleteFiles(const std::wstring& pattern) override {
    return file::DeleteFiles(pattern);
  }
};

}  // namespace

CleanupApi& SystemCleanupApi() {
  static SystemApi api;
  return api;
}

CleanupOutcome CleanProgramFiles() { return CleanProgramFiles(SystemCleanupApi()); }

bool OfferProgramFilesCleanup(HWND owner) {
  return OfferProgramFilesCleanup(SystemCleanupApi(), owner);
}

}  // namespace tdx::cleanup
