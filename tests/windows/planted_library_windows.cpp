// A library that a download could leave beside the program under the name of
// a system library. Loaded, it says so on standard error, so a test sees
// whether the program ever ran it.
#include "base/windows_api.hpp"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        constexpr char said[] = "the planted library ran\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), said, sizeof said - 1, &written, nullptr);
    }
    return TRUE;
}
