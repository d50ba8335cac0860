/*
 * Loads each icon size through an IconApi and sends the handle on with WM_SETICON, finishing the
 * big size before the small one is loaded. The SetIcon overload without an IconApi goes through
 * one process-wide User32IconApi, while LoadAppIcon calls user32 directly and returns the handle
 * instead of sending it.
 */
#include "ui/LibIcon.h"

#include "identity/AppIdentity.h"
#include "text/AnsiText.h"

namespace tdx::ui {
namespace {

class User32IconApi final : public IconApi {
 public:
  HWND GetWindow(HWND window, UINT command) override { return ::GetWindow(window, command); }
  int GetSystemMetrics(int index) override { return ::GetSystemMetrics(index); }
  HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height,
                    UINT flags) override {
    return ::LoadImageA(instance, name, type, width, height, flags);
  }
  LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return ::SendMessageA(window, message, wParam, lParam);
  }
  HINSTANCE Instance() override { return ::GetModuleHandleA(nullptr); }
};

}  // namespace

IconApi& SystemIconApi() {
  static User32IconApi api;
  return api;
}

void SetIcon(IconApi& api, HWND window, const std::wstring& resourceName, bool topLevel) {
  const std::string name = ToAnsi(resourceName);

  HWND top = nullptr;
  if (topLevel) {
    top = window;
    // Climbs until a window has no owner: for C owned by B owned by A, top goes C, B, A. An
    // unowned window is its own top and gets each message twice.
    while (top != nullptr) {
      const HWND owner = api.GetWindow(top, GW_OWNER);
      if (owner == nullptr) {
        break;
      }
      top = owner;
    }
  }

  const auto sendBoth = [&](WPARAM size, HANDLE icon) {
    const auto handle = reinterpret_cast<LPARAM>(icon);
    if (topLevel) {
      api.SendMessageA(top, WM_SETICON, size, handle);
    }
    api.SendMessageA(window, WM_SETICON, size, handle);
  };

  const int bigWidth = api.GetSystemMetrics(SM_CXICON);
  const int bigHeight = api.GetSystemMetrics(SM_CYICON);
  // LR_SHARED leaves the icon to the system, so nothing here destroys it. A failed load is sent on
  // as null, which clears that size's icon.
  sendBoth(ICON_BIG, api.LoadImageA(api.Instance(), name.c_str(), IMAGE_ICON, bigWidth, bigHeight,
                                    LR_SHARED));

  const int smallWidth = api.GetSystemMetrics(SM_CXSMICON);
  const int smallHeight = api.GetSystemMetrics(SM_CYSMICON);
  sendBoth(ICON_SMALL, api.LoadImageA(api.Instance(), name.c_str(), IMAGE_ICON, smallWidth,
                                      smallHeight, LR_SHARED));
}

void SetIcon(HWND window, const std::wstring& resourceName, bool topLevel) {
  SetIcon(SystemIconApi(), window, resourceName, topLevel);
}

void SetAppIcon(HWND window, bool topLevel) { SetIcon(window, App().iconGroup, topLevel); }

// Uses the ready-made ANSI name, since ToAnsi allocates and could throw out of this noexcept
// function.
HICON LoadAppIcon(HINSTANCE instance, int widthMetric, int heightMetric) noexcept {
  return static_cast<HICON>(::LoadImageA(instance, App().iconGroupAnsi, IMAGE_ICON,
                                         ::GetSystemMetrics(widthMetric),
                                         ::GetSystemMetrics(heightMetric), LR_SHARED));
}

}  // namespace tdx::ui
