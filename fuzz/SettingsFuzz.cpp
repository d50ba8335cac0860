// Fuzzes the settings operations over the in-memory store at the ANSI boundary. From the input
// it makes a run of saves and reads with arbitrary UTF-16 names, sections and values, mixed with
// the characters that the code page holds only approximately or not at all, and checks:
//   - a save either raises or stores the value so that a read gives it back exactly;
//   - a save raises 1113 exactly when its name, section or value has no exact counterpart in the
//     code page (or its name or section holds a NUL), and then nothing changes;
//   - a read with such a name or section gives the caller's default;
//   - no key handle is left open.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "error/RaisedError.h"
#include "memory_store/MemoryKeyStore.h"
#include "registry/LibRegistryTDX.h"
#include "registry/LibRegistryTDXShared.h"
#include "text/AnsiText.h"

namespace {

using tdx::reg::MemoryKeyStore;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Characters worth meeting often: plain ones, separators, the code page's own accents and
// signs, its undefined bytes, best fits ("Ł" to "L", the fullwidth backslash and the set-minus
// to "\"), characters without any mapping, surrogates, and a NUL.
constexpr char32_t kChars[] = {u'a',    u'B',    u' ',   u'\\',  u'?',   u'.',   0,
                               0x00E9,  0x00C9,  0x20AC, 0x0153, 0x0081, 0x009D, 0x0141,
                               0xFF3C,  0x2216,  0x65E5, 0x672C, 0xD800, 0xDC00, 0xFFFD,
                               0x10000, 0x1F600, 0x00FF, 0x0178, 0x0160, 0x0161, u'z'};

std::wstring MakeText(FuzzedDataProvider& in, std::size_t maxLength) {
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, maxLength);
  std::wstring text;
  for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
    char32_t c = 0;
    if (in.ConsumeBool()) {
      c = kChars[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kChars) - 1)];
    } else {
      c = in.ConsumeIntegral<char16_t>();  // any UTF-16 code unit
    }
    if constexpr (sizeof(wchar_t) == 2) {
      if (c > 0xFFFF) {
        c = 0xFFFD;
      }
    }
    text.push_back(static_cast<wchar_t>(c));
  }
  return text;
}

bool Exact(const std::wstring& text, bool isName) {
  const std::optional<std::string> bytes = tdx::ToAnsiExact(text);
  return bytes && (!isName || bytes->find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  MemoryKeyStore store;
  store.SetRecording(false);
  store.AddValue("Software\\Other", "Kept", 1, std::string("yes\0", 4));

  const int operations = in.ConsumeIntegralInRange<int>(1, 24);
  for (int op = 0; op < operations && in.remaining_bytes() > 0; ++op) {
    const bool shared = in.ConsumeBool();
    const bool save = in.ConsumeBool();
    const std::wstring name = MakeText(in, 12);
    const std::wstring section = MakeText(in, 12);
    const std::wstring value = MakeText(in, 24);
    const bool carried = Exact(name, true) && Exact(section, true) && Exact(value, false);
    // The shared operations put "Shared\" in front, which the code page holds.
    const auto get = [&](const std::wstring& defaultValue) {
      return shared ? tdx::reg::GetSharedSetting(store, name, section, defaultValue)
                    : tdx::reg::GetProductSetting(store, name, section, defaultValue);
    };

    if (!save) {
      const std::wstring read = get(L"<default>");
      if (!(Exact(name, true) && Exact(section, true)) && read != L"<default>") {
        Fail("a read with text outside the code page gave data");
      }
    } else {
      const auto before = store.Snapshot("Software");
      std::optional<tdx::RaisedError> error;
      try {
        if (shared) {
          tdx::reg::SaveSharedSetting(store, name, value, section);
        } else {
          tdx::reg::SaveProductSetting(store, name, value, section);
        }
      } catch (const tdx::RaisedError& raised) {
        error = raised;
      }
      if (!error) {
        if (!carried) {
          Fail("text outside the code page was stored");
        }
        if (get(value + L"<not this>") != value) {
          Fail("a saved value did not read back exactly");
        }
      } else {
        if (error->Source != L"TDXRegistryWipe" || !error->HelpFile.empty() ||
            error->HelpContext != 0) {
          Fail("error fields not as raised");
        }
        if (error->Number == tdx::reg::kErrorNoUnicodeTranslation) {
          if (carried) {
            Fail("text the code page holds was refused");
          }
          if (error->Description != L"RegOpenKeyEx failure" &&
              error->Description != L"RegSetValueEx failure") {
            Fail("unknown description");
          }
          if (store.Snapshot("Software") != before) {
            Fail("a refused save changed the store");
          }
        } else if (!carried || error->Number != tdx::reg::kErrorInvalidParameter) {
          // The store's own limit: a key name of more than 255 bytes.
          Fail("unexplained error");
        }
      }
    }
    if (store.OpenHandles() != 0) {
      Fail("handles left open");
    }
  }
  return 0;
}
