// Reads a Windows shortcut as the shell does when it starts one: prints its
// target on the first line and its start folder on the second (empty when it
// has none). A shortcut that cannot be read is one line on stderr, status 1.
//   shortcut.exe FILE.lnk
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>

static void printLine(const wchar_t *text)
{
    char utf8[4 * MAX_PATH];
    if (!WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr))
        utf8[0] = '\0';
    printf("%s\n", utf8);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: shortcut.exe FILE.lnk\n");
        return 2;
    }
    wchar_t file[MAX_PATH], target[MAX_PATH] = L"", folder[MAX_PATH] = L"";
    bool read = MultiByteToWideChar(CP_ACP, 0, argv[1], -1, file, MAX_PATH) > 0;
    IShellLinkW *link = nullptr;
    IPersistFile *persist = nullptr;
    read = read && SUCCEEDED(CoInitialize(nullptr)) &&
           SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      (void **)&link)) &&
           SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void **)&persist)) &&
           SUCCEEDED(persist->Load(file, STGM_READ)) &&
           SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
           SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH));
    if (persist)
        persist->Release();
    if (link)
        link->Release();
    if (!read) {
        fprintf(stderr, "shortcut.exe: cannot read the shortcut %s\n", argv[1]);
        return 1;
    }
    printLine(target);
    printLine(folder);
    return 0;
}
