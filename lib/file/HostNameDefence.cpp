// The defence that only the host's file names under Wine need: a name holding "\", which no
// Windows name can.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "file/LibFileInternal.h"
#include "handle/UniqueHandle.h"

namespace tdx::file {

// Under Wine a host file name may hold "\": the final path of the file "y\f" of the folder x
// reads "x\y\f", as that of the file f of the folder x\y does, and a link f in x\y to it would
// pass every check of paths and ids. Each folder above is listed for a name that, joined to it,
// reads as the path of a file of this folder. On Windows no name holds "\" and none is found; a
// folder above that cannot be listed is passed over.
std::vector<std::wstring> ShadowedNames(FileCalls& calls, const std::wstring& folderFinal) {
  std::vector<std::wstring> shadowed;
  const std::wstring prefix = folderFinal + L"\\";
  const std::size_t root = RootLength(folderFinal);
  for (std::size_t cut = folderFinal.rfind(L'\\'); cut != std::wstring::npos && cut >= root;
       cut = cut == 0 ? std::wstring::npos : folderFinal.rfind(L'\\', cut - 1)) {
    const std::wstring above = folderFinal.substr(0, cut + 1);
    WIN32_FIND_DATAW data{};
    const UniqueFind find(calls.FindFirstFileExW((above + L"*").c_str(), &data));
    if (!find) {
      continue;
    }
    do {
      const std::wstring_view name(data.cFileName);
      if (name.find(L'\\') == std::wstring_view::npos) {
        continue;
      }
      const std::wstring path = above + data.cFileName;
      if (path.starts_with(prefix)) {
        shadowed.push_back(path.substr(prefix.size()));
      }
    } while (calls.FindNextFileW(find.get(), &data) != 0);
  }
  return shadowed;
}

}  // namespace tdx::file
