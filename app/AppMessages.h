#pragma once
// The wiper's own texts. How an error and a failure are shown is the library's
// (ui/LibMessage.h).

namespace tdx::app {

inline constexpr const wchar_t* kWarningText =
    L"Warning.  You are about to wipe out all Tandrel registry settings.  Are you sure you want "
    L"to proceed?";
inline constexpr const wchar_t* kWipedMessage =
    L"The Tandrel portion of the registry has been wiped.";
inline constexpr const wchar_t* kNotWipedMessage =
    L"The Tandrel portion of the registry has NOT been wiped.";

}  // namespace tdx::app
