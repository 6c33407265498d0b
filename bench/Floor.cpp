// The floor of an installation: inflate the embedded gzip member with zlib into
// one buffer, write it with one WriteFile and create the two shortcuts.
// Nothing else: no checks beyond what the calls return, no user interface.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <zlib.h>

// The two symbols bound the embedded gzip data. The end symbol lies one past the last byte, so
// their difference is the compressed size.
extern "C" const unsigned char velk_application_image[];
extern "C" const unsigned char velk_application_image_end[];

// Needs COM initialised on the calling thread. Returns true only when the shortcut was also saved
// to disk.
static bool Link(const wchar_t* target, const wchar_t* path)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    link->SetPath(target);
    IPersistFile* file = nullptr;
    // If the query fails, file stays null, Save is skipped and the release below is left out.
    bool saved = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                 SUCCEEDED(file->Save(path, TRUE));
    if (file)
        file->Release();
    link->Release();
    return saved;
}

int main()
{
    CoInitialize(nullptr);
    const unsigned size = VELK_APP_SIZE;
    unsigned char* buffer = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, size));
    z_stream stream = {};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // format.
    inflateInit2(&stream, 16 + MAX_WBITS);
    stream.next_in = const_cast<unsigned char*>(velk_application_image);
    stream.avail_in = static_cast<uInt>(velk_application_image_end - velk_application_image);
    stream.next_out = buffer;
    stream.avail_out = size;
    // One call has to do it all: Z_STREAM_END comes only when the whole output fitted into
    // VELK_APP_SIZE bytes and the trailer's checksum and length matched.
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END)
        return 1;
    // The result is not needed: an existing folder is fine, and a missing one makes CreateFileW
    // fail.
    CreateDirectoryW(L"C:\\Program Files\\VELK-360-floor", nullptr);
    HANDLE file = CreateFileW(L"C:\\Program Files\\VELK-360-floor\\VELK-360.exe", GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE || !WriteFile(file, buffer, size, &written, nullptr) || written != size)
        return 1;
    CloseHandle(file);
    const wchar_t* target = L"C:\\Program Files\\VELK-360-floor\\VELK-360.exe";
    if (!Link(target, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\VELK-360-floor.lnk") ||
        !Link(target, L"C:\\users\\Public\\Desktop\\VELK-360-floor.lnk"))
        return 1;
    return 0;
}
