#include "AccessibleFacts.h"

#include <oleacc.h>

namespace
{
std::string Utf8(const wchar_t* text, int length)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

// A BSTR that an object handed over, as UTF-8, freed; none is empty.
std::string Take(BSTR text)
{
    if (text == nullptr)
        return "";
    std::string result = Utf8(text, static_cast<int>(SysStringLen(text)));
    SysFreeString(text);
    return result;
}

std::string RoleName(const VARIANT& role)
{
    if (role.vt != VT_I4)
        return "no role";
    switch (role.lVal)
    {
    case ROLE_SYSTEM_CHECKBUTTON:
        return "check box";
    case ROLE_SYSTEM_RADIOBUTTON:
        return "radio button";
    case ROLE_SYSTEM_STATICTEXT:
        return "text";
    case ROLE_SYSTEM_PUSHBUTTON:
        return "push button";
    case ROLE_SYSTEM_CLIENT:
        return "client";
    default:
        return "role " + std::to_string(role.lVal);
    }
}

std::string StateNames(const VARIANT& state)
{
    if (state.vt != VT_I4)
        return "no state";
    const struct
    {
        LONG flag;
        const char* name;
    } flags[] = {
        {STATE_SYSTEM_UNAVAILABLE, "unavailable"}, {STATE_SYSTEM_FOCUSED, "focused"},
        {STATE_SYSTEM_PRESSED, "pressed"},         {STATE_SYSTEM_CHECKED, "checked"},
        {STATE_SYSTEM_READONLY, "readonly"},       {STATE_SYSTEM_DEFAULT, "default"},
        {STATE_SYSTEM_INVISIBLE, "invisible"},     {STATE_SYSTEM_OFFSCREEN, "offscreen"},
        {STATE_SYSTEM_FOCUSABLE, "focusable"},
    };
    std::string names;
    LONG rest = state.lVal;
    for (const auto& f : flags)
        if ((rest & f.flag) != 0)
        {
            names += (names.empty() ? "" : " ") + std::string(f.name);
            rest &= ~f.flag;
        }
    if (rest != 0)
        names += (names.empty() ? "" : " ") + std::to_string(rest);
    return names;
}
} // namespace

namespace test
{
void PrintTo(const sAccessibleFacts& facts, std::ostream* out)
{
    *out << "role [" << facts.role << "] name [" << facts.name << "] state [" << facts.state
         << "] description [" << facts.description << "] action [" << facts.defaultAction << "] shortcut ["
         << facts.shortcut << "]";
}

sAccessibleFacts ReadAccessibleFacts(HWND window)
{
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))) ||
        object == nullptr)
        return {"no object", "", "", "", "", ""};
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    sAccessibleFacts facts;
    VARIANT value;
    VariantInit(&value);
    object->get_accRole(self, &value);
    facts.role = RoleName(value);
    VariantClear(&value);
    object->get_accState(self, &value);
    facts.state = StateNames(value);
    VariantClear(&value);
    BSTR text = nullptr;
    object->get_accName(self, &text);
    facts.name = Take(text);
    text = nullptr;
    object->get_accDescription(self, &text);
    facts.description = Take(text);
    text = nullptr;
    object->get_accDefaultAction(self, &text);
    facts.defaultAction = Take(text);
    text = nullptr;
    object->get_accKeyboardShortcut(self, &text);
    facts.shortcut = Take(text);
    object->Release();
    return facts;
}

HRESULT DoAccessibleDefaultAction(HWND window)
{
    IAccessible* object = nullptr;
    const HRESULT found = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                                     IID_IAccessible, reinterpret_cast<void**>(&object));
    if (FAILED(found))
        return found;
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    const HRESULT result = object->accDoDefaultAction(self);
    object->Release();
    return result;
}

const char* WinEventName(DWORD event)
{
    switch (event)
    {
    case EVENT_OBJECT_FOCUS:
        return "focus";
    case EVENT_OBJECT_STATECHANGE:
        return "statechange";
    case EVENT_OBJECT_NAMECHANGE:
        return "namechange";
    case EVENT_OBJECT_DESCRIPTIONCHANGE:
        return "descriptionchange";
    default:
        return nullptr;
    }
}
} // namespace test
