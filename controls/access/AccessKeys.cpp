#include "AccessKeys.h"

#include <wx/control.h>

int AccessKeyIndex(const wxString& label, wxString* shown)
{
    return wxControl::FindAccelIndex(label, shown);
}

wxChar AccessKeyOf(const wxString& label)
{
    wxString shown;
    const int at = AccessKeyIndex(label, &shown);
    return at < 0 ? wxChar(0) : wxChar(wxToupper(shown[static_cast<size_t>(at)]));
}

wxString WithoutAccessKeyMark(const wxString& label)
{
    for (size_t i = 0; i + 1 < label.length(); ++i)
    {
        if (label[i] != '&')
            continue;
        if (label[i + 1] != '&')
            return label.substr(0, i) + label.substr(i + 1);
        ++i; // an ampersand itself
    }
    return label;
}

wxString AccessKeyShortcut(wxChar key)
{
    return key == 0 ? wxString() : "Alt+" + wxString(key);
}
