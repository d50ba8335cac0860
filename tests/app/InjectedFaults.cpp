// Linked into a test build of the wiper only: a fault that the environment variable
// TDX_INJECT_FAULT names, made real before WinMain runs.
//   window  the window system refuses the wiper's window
//   control the window system refuses the wiper's Cancel button, made after its window
//   cancel  every allocation fails from the moment Cancel's click reaches the window

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "CreatedClass.h"
#include "frmRegistryWipe.h"

namespace {

using tdx::app::frmRegistryWipe;
using tdx::test::IsCreatedClass;

bool g_failAllocations = false;

LRESULT CALLBACK RefuseWindow(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && IsCreatedClass(*reinterpret_cast<const CBT_CREATEWNDA*>(lParam),
                                               frmRegistryWipe::kClassName)) {
    return 1;
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK RefuseCancel(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    const auto& create = *reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
    if (IsCreatedClass(create, "BUTTON") &&
        create.lpcs->hMenu ==
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(frmRegistryWipe::kCancelId))) {
      return 1;
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK FailAfterCancel(int code, WPARAM wParam, LPARAM lParam) {
  const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent.message == WM_COMMAND && HIWORD(sent.wParam) == BN_CLICKED &&
      LOWORD(sent.wParam) == frmRegistryWipe::kCancelId) {
    g_failAllocations = true;
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

[[maybe_unused]] const bool kInjected = [] {
  const char* fault = std::getenv("TDX_INJECT_FAULT");
  if (fault == nullptr) {
    return false;
  }
  const DWORD thread = ::GetCurrentThreadId();
  if (std::strcmp(fault, "window") == 0) {
    return ::SetWindowsHookExA(WH_CBT, &RefuseWindow, nullptr, thread) != nullptr;
  }
  if (std::strcmp(fault, "control") == 0) {
    return ::SetWindowsHookExA(WH_CBT, &RefuseCancel, nullptr, thread) != nullptr;
  }
  if (std::strcmp(fault, "cancel") == 0) {
    return ::SetWindowsHookExA(WH_CALLWNDPROC, &FailAfterCancel, nullptr, thread) != nullptr;
  }
  return false;
}();

}  // namespace

// The program's allocations, which fail on demand.
void* operator new(std::size_t size) {
  void* block = g_failAllocations ? nullptr : std::malloc(size != 0 ? size : 1);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
