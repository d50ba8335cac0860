// A program that imports version.dll and shfolder.dll, as TDXRegistryWipe.exe once did: beside
// the planted copies it must load them, or the planting test would show nothing.

#include <windows.h>

#include <shlobj.h>

int main(int argc, char** /*argv*/) {
  // Never true when the test runs it; the calls only keep the imports.
  if (argc > 100) {
    char path[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, path);
    DWORD ignored = 0;
    return static_cast<int>(::GetFileVersionInfoSizeA(path, &ignored));
  }
  return 0;
}
