#pragma once
// Gives a window the program's icon from its own resources, in the large and the small size,
// and on request the top-level window at the end of its owner chain as well.

#include <windows.h>

#include <string>

namespace tdx::ui {

// The four user32 calls the icon routines make, and the instance handle they load from, so that
// their order can be observed in tests.
class IconApi {
 public:
  IconApi() = default;
  IconApi(const IconApi&) = delete;
  IconApi& operator=(const IconApi&) = delete;
  IconApi(IconApi&&) = delete;
  IconApi& operator=(IconApi&&) = delete;
  virtual ~IconApi() = default;

  virtual HWND GetWindow(HWND window, UINT command) = 0;
  virtual int GetSystemMetrics(int index) = 0;
  virtual HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height,
                            UINT flags) = 0;
  virtual LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // The program's own instance handle, read before each load.
  virtual HINSTANCE Instance() = 0;
};

// The real user32.
IconApi& SystemIconApi();

void SetIcon(IconApi& api, HWND window, const std::wstring& resourceName, bool topLevel);
void SetIcon(HWND window, const std::wstring& resourceName, bool topLevel);
// SetIcon with the running program's icon group, App().iconGroup.
void SetAppIcon(HWND window, bool topLevel);

// The program's icon group from its own resources at the size that two system metrics give
// (SM_CXICON and SM_CYICON, or the small pair), as a window class carries it; shared, so owned
// by the system. Null where the resources have no such icon.
HICON LoadAppIcon(HINSTANCE instance, int widthMetric, int heightMetric) noexcept;

}  // namespace tdx::ui
