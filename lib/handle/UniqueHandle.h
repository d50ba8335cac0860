#pragma once
// Move-only owners of the system's handles, each released exactly once by its traits, the
// thread's last error kept across the release:
//   struct Traits { using Type = ...; static Type Invalid() noexcept; void Close(Type) noexcept; };
// Close may be static, or use what the traits hold (the store of a key, the window of a device
// context); the traits move with the handle. Predefined registry roots are never closed.

#include <cstdint>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tdx {

template <typename Traits>
class UniqueHandle final {
 public:
  using Type = typename Traits::Type;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Type handle, Traits traits = Traits{}) noexcept
      : handle_(handle), traits_(std::move(traits)) {}
  UniqueHandle(UniqueHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, Traits::Invalid())),
        traits_(std::move(other.traits_)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, Traits::Invalid());
      traits_ = std::move(other.traits_);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  [[nodiscard]] Type get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != Traits::Invalid(); }

  // Gives the handle up without releasing it, for one that the system already released.
  Type release() noexcept { return std::exchange(handle_, Traits::Invalid()); }

  // Releases the handle held, if any, and holds handle instead, with the same traits. An owner
  // moved from gave its traits away with its handle: it takes a new one only by assignment.
  void reset(Type handle = Traits::Invalid()) noexcept {
    const Type old = std::exchange(handle_, handle);
    if (old != Traits::Invalid()) {
      Close(old);
    }
  }

 private:
  // Releases a handle with the thread's last error kept, as wil's owners do: a cleanup on a
  // failure path must not overwrite the status about to be raised.
  void Close(Type handle) noexcept {
#ifdef _WIN32
    const DWORD lastError = ::GetLastError();
    traits_.Close(handle);
    ::SetLastError(lastError);
#else
    traits_.Close(handle);
#endif
  }

  Type handle_ = Traits::Invalid();
  Traits traits_{};
};

// HKEY_CLASSES_ROOT (0x80000000) to HKEY_CURRENT_USER_LOCAL_SETTINGS (0x80000007) and the
// performance keys up to 0x80000060 are the system's own, valid for the life of the process.
constexpr bool IsPredefinedKey(std::uintptr_t key) noexcept {
  return key >= 0x80000000U && key <= 0x80000060U;
}

// An open key of a key store (the registry, or the in-memory store that stands in for it),
// closed through that store, its status ignored.
template <typename Store>
struct StoreKeyTraits {
  using Type = std::uintptr_t;
  Store* store = nullptr;
  static constexpr Type Invalid() noexcept { return 0; }
  void Close(Type key) const noexcept {
    if (!IsPredefinedKey(key)) {
      store->CloseKey(key);
    }
  }
};

#ifdef _WIN32

// Traits of a handle that one system call releases. Most of the system's calls fail with a null
// handle; the file calls fail with INVALID_HANDLE_VALUE.
enum class NoHandle { Null, InvalidValue };
template <typename Handle, auto Release, NoHandle kNone = NoHandle::Null>
struct ReleaseTraits {
  using Type = Handle;
  static Type Invalid() noexcept {
    if constexpr (kNone == NoHandle::InvalidValue) {
      return INVALID_HANDLE_VALUE;
    } else {
      return nullptr;
    }
  }
  static void Close(Type handle) noexcept { Release(handle); }
};

// A directory search of FindFirstFileA.
using UniqueFind = UniqueHandle<ReleaseTraits<HANDLE, &::FindClose, NoHandle::InvalidValue>>;
// A file of CreateFileA.
using UniqueFile = UniqueHandle<ReleaseTraits<HANDLE, &::CloseHandle, NoHandle::InvalidValue>>;
// A window the program made, destroyed by its owner's reset: the wiper's window only by Unload,
// which the close box's WM_CLOSE calls too. The WM_NCDESTROY of that destruction calls release(),
// which finds the handle already given up.
using UniqueWindow = UniqueHandle<ReleaseTraits<HWND, &::DestroyWindow>>;
// GDI objects the program made: a font of CreateFontIndirect, a bitmap, a memory device context
// of CreateCompatibleDC.
using UniqueFont = UniqueHandle<ReleaseTraits<HFONT, &::DeleteObject>>;
using UniqueBitmap = UniqueHandle<ReleaseTraits<HBITMAP, &::DeleteObject>>;
using UniqueMemoryDc = UniqueHandle<ReleaseTraits<HDC, &::DeleteDC>>;

// Traits of a handle that one system call gives back to what it came from: a device context to
// its window (the screen's for no window), a selection's predecessor into its device context.
template <typename Handle, typename From, auto GiveBack>
struct GiveBackTraits {
  using Type = Handle;
  From from = nullptr;
  static Type Invalid() noexcept { return nullptr; }
  void Close(Type handle) const noexcept { GiveBack(from, handle); }
};

using UniqueWindowDc = UniqueHandle<GiveBackTraits<HDC, HWND, &::ReleaseDC>>;

inline UniqueWindowDc GetWindowDc(HWND window = nullptr) noexcept {
  return UniqueWindowDc(::GetDC(window), {window});
}

// A GDI object selected into a device context: the handle held is the object it replaced,
// which goes back when the selection ends.
using UniqueSelection = UniqueHandle<GiveBackTraits<HGDIOBJ, HDC, &::SelectObject>>;

// Selects object into dc; no object selects nothing.
inline UniqueSelection SelectInto(HDC dc, HGDIOBJ object) noexcept {
  return UniqueSelection(object != nullptr ? ::SelectObject(dc, object) : nullptr, {dc});
}

#endif  // _WIN32

}  // namespace tdx
