// Saves a setting and reads it back, as a tool of the family would, and shows that the library
// speaks in the tool's name: an error that the library raises carries the tool's title as its
// Source and, on Windows, the family's failure box and the cleanup offer's report box carry it as
// their title, and the icons come from the tool's own icon group. On Windows it links every
// library target too, so that the import check sees what each of them brings in, and it says the
// Windows floor that it was compiled for, which comes with the library's targets.

#include <iostream>
#include <string>

#include "error/RaisedError.h"
#include "key_store/KeyStore.h"
#include "registry/LibRegistry.h"
#include "registry/LibRegistryTDX.h"
#include "registry/LibRegistryTDXShared.h"
#include "registry/SystemRegistry.h"
#include "text/AnsiText.h"
#include "text/DecimalText.h"

#ifdef _WIN32
#include <windows.h>

#include "cleanup/modCleanProgramfiles.h"
#include "file/LibFile.h"
#include "handle/UniqueHandle.h"
#include "ui/LibIcon.h"
#include "ui/LibMessage.h"
#endif

namespace {

void OpenMissingKey() {
  tdx::reg::OpenKey(tdx::reg::SystemRegistry(), tdx::reg::kHkeyCurrentUser,
                    L"Software\\Tandrel\\Viewer\\No Such Key", tdx::reg::kKeyRead);
}

// The error that the library raises for a key that does not exist: its number and Source.
std::string MissingKeyError() {
  try {
    OpenMissingKey();
  } catch (const tdx::RaisedError& error) {
    return tdx::ToAnsi(tdx::DecimalText(error.Number) + L"|" + error.Source);
  }
  return "none";
}

#ifdef _WIN32
// What WaitForBox looks for: a visible message box of this process other than `other`.
struct BoxSearch {
  HWND other;
  HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<BoxSearch*>(parameter);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  char className[16] = {};
  ::GetClassNameA(window, className, sizeof className);
  if (process == ::GetCurrentProcessId() && window != search.other && ::IsWindowVisible(window) &&
      std::string(className) == "#32770") {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

// A message box of this process other than `other`, waited for; null after a minute.
HWND WaitForBox(HWND other) {
  for (int tries = 0; tries < 6000; ++tries) {
    BoxSearch search{other, nullptr};
    ::EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) {
      return search.found;
    }
    ::Sleep(10);
  }
  return nullptr;
}

// Whether the tool's icon group was found: by LoadAppIcon, as a window class takes it, and by
// SetAppIcon on a window.
std::string IconsFound() {
  const bool forClass =
      tdx::ui::LoadAppIcon(::GetModuleHandleA(nullptr), SM_CXICON, SM_CYICON) != nullptr;
  const HWND window = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        ::GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) {
    return "no window";
  }
  tdx::ui::SetAppIcon(window, false);
  const bool onWindow = ::SendMessageA(window, WM_GETICON, ICON_BIG, 0) != 0 &&
                        ::SendMessageA(window, WM_GETICON, ICON_SMALL, 0) != 0;
  ::DestroyWindow(window);
  return std::string(forClass ? "class" : "no class icon") + "|" +
         (onWindow ? "window" : "no window icon");
}

std::string Caption(HWND window) {
  char caption[256] = {};
  ::GetWindowTextA(window, caption, sizeof caption);
  return caption;
}

// The user's side: each box's title into *titles, Yes to the offer and OK to its report. A thread
// of Windows' own, since the family's win32 thread model has no std::thread.
DWORD WINAPI AnswerCleanupBoxes(void* titles_) noexcept {
  std::string& titles = *static_cast<std::string*>(titles_);
  const HWND offer = WaitForBox(nullptr);
  if (offer == nullptr) {
    return 0;
  }
  titles = Caption(offer);
  ::PostMessageA(offer, WM_COMMAND, IDYES, 0);
  const HWND report = WaitForBox(offer);
  if (report == nullptr) {
    return 0;
  }
  titles += "|" + Caption(report);
  ::PostMessageA(report, WM_COMMAND, IDOK, 0);
  return 0;
}

// The user's side of a failure box: its title and text into *seen, then OK.
DWORD WINAPI AnswerFailureBox(void* seen_) noexcept {
  std::string& seen = *static_cast<std::string*>(seen_);
  const HWND box = WaitForBox(nullptr);
  if (box == nullptr) {
    return 0;
  }
  char text[256] = {};
  ::GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // a message box's text control
  seen = Caption(box) + "|" + text;
  ::PostMessageA(box, WM_COMMAND, IDOK, 0);
  return 0;
}

// What the user's thread `answer` saw of the boxes that body shows: it starts before body, and
// body's boxes wait for it.
// The installed owners carry no thread's; a consumer spells its own from the installed traits.
using UniqueThread = tdx::UniqueHandle<tdx::ReleaseTraits<HANDLE, &::CloseHandle>>;

template <typename Body>
std::string BoxesAnsweredBy(LPTHREAD_START_ROUTINE answer, Body body) {
  std::string seen = "no box";
  const UniqueThread user(::CreateThread(nullptr, 0, answer, &seen, 0, nullptr));
  if (!user) {
    return "no thread";
  }
  body();
  ::WaitForSingleObject(user.get(), INFINITE);
  return seen;
}

// The missing key's error shown as the family shows a failure: the box's title and text, and the
// exit code that the library gives for it.
std::string FailureBox() {
  int exitCode = -1;
  const std::string seen = BoxesAnsweredBy(&AnswerFailureBox, [&] {
    try {
      OpenMissingKey();
    } catch (...) {
      exitCode = tdx::ui::ShowFailure(nullptr);
    }
  });
  return seen + "|" + std::to_string(exitCode);
}

// The cleanup offer as a user meets it: Yes to the offer, then OK to its report. The titles of
// both boxes, as the screen shows them. The folder that Yes cleans is that of the test's own
// throwaway prefix.
std::string CleanupBoxTitles() {
  return BoxesAnsweredBy(&AnswerCleanupBoxes,
                         [] { tdx::cleanup::OfferProgramFilesCleanup(nullptr); });
}
#endif

}  // namespace

int main() {
  tdx::reg::SaveProductSetting(L"Last File", L"report.tdx", L"Viewer");
  tdx::reg::SaveSharedSetting(L"Data Folder", L"D:\\Tandrel", L"");
  const std::wstring file = tdx::reg::GetProductSetting(L"Last File", L"Viewer", L"none");
  const std::wstring data = tdx::reg::GetSharedSetting(L"Data Folder", L"", L"none");
  std::cout << tdx::ToAnsi(file) << '|' << tdx::ToAnsi(data) << '\n';
  std::cout << "error|" << MissingKeyError() << '\n';
#ifdef _WIN32
  if (tdx::file::GetShellFolderPath(tdx::file::kCsidlProgramFiles, true).empty()) {
    return 1;
  }
  std::cout << "floor|" << std::hex << std::showbase << _WIN32_WINNT << '|' << WINVER << std::dec
            << std::noshowbase << '\n';
  std::cout << "failure|" << FailureBox() << '\n';
  std::cout << "icons|" << IconsFound() << '\n';
  std::cout << "boxes|" << CleanupBoxTitles() << '\n';
#endif
  return file == L"report.tdx" && data == L"D:\\Tandrel" ? 0 : 1;
}
