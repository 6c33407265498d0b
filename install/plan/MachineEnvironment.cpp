// The driver setup program's environment, built from the machine's own
// settings: nothing of the installer's environment is passed on.
#include "MachineEnvironment.h"

#include "install/failure/FailureTexts.h"
#include "install/files/PathForms.h"
#include "install/holders/cOwned.h"
#include "install/system/KnownFolders.h"
#include "install/system/SystemFolders.h"

#include <windows.h>

#include <shlobj.h>

#include <initializer_list>
#include <map>

namespace
{
// Names in the order that Windows keeps an environment in.
struct sNameOrder
{
    bool operator()(const std::wstring& a, const std::wstring& b) const { return CompareNames(a, b) < 0; }
};
using tVariables = std::map<std::wstring, std::wstring, sNameOrder>;

struct sRegistryKeyTraits
{
    using tValue = HKEY;
    static constexpr HKEY kEmpty = nullptr;
    static bool IsHeld(HKEY key) { return key != nullptr; }
    static bool Free(HKEY key) { return ::RegCloseKey(key) == ERROR_SUCCESS; }
};
using cRegistryKey = cOwned<sRegistryKeyTraits>;

// Variables that are the machine's, whatever the machine's key says: where
// Windows is, and the search path, TEMP and TMP set for the program.
bool IsSetHere(const std::wstring& name)
{
    for (const wchar_t* own : {L"SystemRoot", L"SystemDrive", L"PATH", L"TEMP", L"TMP"})
        if (CompareNames(name, own) == 0)
            return true;
    return false;
}

// A name that an environment block can carry: "NAME=value" ends the name at
// its first "=", so a name that holds one would set another variable.
bool CanBeAName(const std::wstring& name)
{
    return !name.empty() && name.find(L'=') == std::wstring::npos;
}

// %NAME% replaced with the value of NAME in `variables`, never with one of
// the installer's own environment; a name that is not there stays as
// written, as Windows leaves it.
std::wstring Expand(const std::wstring& text, const tVariables& variables)
{
    std::wstring expanded;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t open = text.find(L'%', at);
        const size_t close = open == std::wstring::npos ? open : text.find(L'%', open + 1);
        if (close == std::wstring::npos)
        {
            expanded += text.substr(at);
            break;
        }
        expanded += text.substr(at, open - at);
        const auto found = variables.find(text.substr(open + 1, close - open - 1));
        if (close > open + 1 && found != variables.end())
        {
            expanded += found->second;
            at = close + 1;
        }
        else
        {
            // The second % may begin a name of its own.
            expanded += text.substr(open, close - open);
            at = close;
        }
    }
    return expanded;
}

// One value of the machine's environment key.
struct sMachineValue
{
    std::wstring name;
    DWORD kind;
    std::wstring value;
};

// The string values of the machine's environment key, read once; those that
// are set here in any case left out.
std::vector<sMachineValue> MachineValues()
{
    std::vector<sMachineValue> values;
    cRegistryKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                        L"System\\CurrentControlSet\\Control\\Session Manager\\Environment", 0,
                        KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.Receive()) != ERROR_SUCCESS)
        return values;
    DWORD nameLength = 0;
    DWORD dataSize = 0;
    if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &nameLength, &dataSize, nullptr, nullptr) != ERROR_SUCCESS)
        return values;
    std::wstring name(nameLength + 1, L'\0');
    std::wstring data(dataSize / sizeof(wchar_t) + 1, L'\0');
    for (DWORD index = 0;; ++index)
    {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD size = dataSize;
        DWORD kind = 0;
        const LSTATUS read = ::RegEnumValueW(key.Get(), index, &name[0], &nameSize, nullptr, &kind,
                                             reinterpret_cast<BYTE*>(&data[0]), &size);
        if (read == ERROR_NO_MORE_ITEMS)
            break;
        if (read != ERROR_SUCCESS || (kind != REG_SZ && kind != REG_EXPAND_SZ))
            continue;
        sMachineValue value{std::wstring(name.c_str(), nameSize), kind,
                            std::wstring(data.c_str(), size / sizeof(wchar_t))};
        value.value.resize(value.value.find(L'\0') == std::wstring::npos ? value.value.size()
                                                                         : value.value.find(L'\0'));
        if (CanBeAName(value.name) && !value.value.empty() && !IsSetHere(value.name))
            values.push_back(std::move(value));
    }
    return values;
}

// The machine's variables as Windows sets them: REG_SZ first, then
// REG_EXPAND_SZ, which may name the others.
void AddMachineVariables(tVariables& variables)
{
    const std::vector<sMachineValue> values = MachineValues();
    for (const DWORD kind : {static_cast<DWORD>(REG_SZ), static_cast<DWORD>(REG_EXPAND_SZ)})
        for (const sMachineValue& value : values)
            if (value.kind == kind)
                variables[value.name] = kind == REG_EXPAND_SZ ? Expand(value.value, variables) : value.value;
}

void AddKnownFolder(tVariables& variables, std::initializer_list<const wchar_t*> names, REFKNOWNFOLDERID id)
{
    std::wstring path;
    if (FAILED(QueryKnownFolder(id, KF_FLAG_DONT_VERIFY, path)))
        return;
    for (const wchar_t* name : names)
        variables[name] = path;
}

} // namespace

std::vector<wchar_t> MachineEnvironmentBlock(const std::wstring& temp)
{
    std::wstring windows;
    std::wstring system;
    failure::sCause why;
    if (!ReadWindowsFolder(windows, why) || !ReadSystemFolder(system, why))
        throw failure::cFailure(failure::eFailure::kTempAccessFailed, why);
    tVariables variables;
    variables[L"SystemRoot"] = windows;
    variables[L"SystemDrive"] = windows.substr(0, 2);
    AddKnownFolder(variables, {L"ProgramFiles", L"ProgramW6432"}, FOLDERID_ProgramFiles);
    AddKnownFolder(variables, {L"ProgramFiles(x86)"}, FOLDERID_ProgramFilesX86);
    AddKnownFolder(variables, {L"CommonProgramFiles", L"CommonProgramW6432"}, FOLDERID_ProgramFilesCommon);
    AddKnownFolder(variables, {L"CommonProgramFiles(x86)"}, FOLDERID_ProgramFilesCommonX86);
    AddKnownFolder(variables, {L"ProgramData", L"ALLUSERSPROFILE"}, FOLDERID_ProgramData);
    AddKnownFolder(variables, {L"PUBLIC"}, FOLDERID_Public);
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD computerLength = MAX_COMPUTERNAME_LENGTH + 1;
    if (::GetComputerNameW(computer, &computerLength))
        variables[L"COMPUTERNAME"] = std::wstring(computer, computerLength);
    AddMachineVariables(variables);
    // The system's own search path, as Windows sets it by default.
    variables[L"PATH"] =
        system + L";" + windows + L";" + system + L"\\Wbem;" + system + L"\\WindowsPowerShell\\v1.0";
    variables[L"TEMP"] = temp;
    variables[L"TMP"] = temp;

    std::vector<wchar_t> block;
    for (const auto& [name, value] : variables)
    {
        block.insert(block.end(), name.begin(), name.end());
        block.push_back(L'=');
        block.insert(block.end(), value.begin(), value.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}
