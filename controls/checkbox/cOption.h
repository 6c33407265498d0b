// What an option control (a check box or a radio button) is to the objects
// that describe it to a screen reader, and what they may do with it: no more
// than a click does.
#pragma once

#include <wx/string.h>

class cOption
{
public:
    virtual bool IsRadioButton() const = 0;
    // Checked, or for a radio button selected.
    virtual bool GetValue() const = 0;
    // The label as shown, without its access key's mark.
    virtual wxString GetLabel() const = 0;
    // What its companions say, each on one line.
    virtual wxString GetDescription() const = 0;
    // Its access key in upper case, or 0.
    virtual wxChar GetAccessKey() const = 0;
    // What a click does; nothing while the control is disabled.
    virtual void Click() = 0;

protected:
    ~cOption() = default;
};
