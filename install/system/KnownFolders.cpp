#include "KnownFolders.h"

#include "SystemCalls.h"
#include "install/failure/FailureTexts.h"
#include "install/holders/cCoTaskMemString.h"

namespace
{
struct sKnownFolderName
{
    const KNOWNFOLDERID* id;
    const wchar_t* name;
};
const sKnownFolderName kKnownFolderNames[] = {
    {&FOLDERID_ProgramFiles, L"ProgramFiles"}, {&FOLDERID_UserProgramFiles, L"UserProgramFiles"},
    {&FOLDERID_LocalAppData, L"LocalAppData"}, {&FOLDERID_CommonPrograms, L"CommonPrograms"},
    {&FOLDERID_Programs, L"Programs"},         {&FOLDERID_PublicDesktop, L"PublicDesktop"},
    {&FOLDERID_Desktop, L"Desktop"},           {&FOLDERID_Profile, L"Profile"},
};
} // namespace

HRESULT QueryKnownFolder(REFKNOWNFOLDERID id, DWORD flags, std::wstring& path)
{
    cCoTaskMemString text;
    const HRESULT result = sys::GetKnownFolderPath(id, flags, nullptr, text.Receive());
    if (SUCCEEDED(result))
        path = text.Get();
    return result;
}

std::wstring GetKnownFolder(REFKNOWNFOLDERID id)
{
    std::wstring path;
    const HRESULT result = QueryKnownFolder(id, KF_FLAG_CREATE, path);
    if (FAILED(result))
        throw failure::cFailure(failure::eFailure::kCreateFolderFailed,
                                {failure::eOperation::kFind, KnownFolderName(id), failure::HResult(result)});
    return path;
}

std::wstring KnownFolderName(REFKNOWNFOLDERID id)
{
    for (const sKnownFolderName& known : kKnownFolderNames)
        if (IsEqualGUID(*known.id, id))
            return L"known folder " + std::wstring(known.name);
    return L"known folder";
}
