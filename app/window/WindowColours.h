// The colours of the installer window: its own (a white window with black
// texts and green marks), or, while Windows is in high contrast, the
// system's, which a person chose to be able to read at all.
#pragma once

#include <wx/colour.h>

struct sWindowColours
{
    bool highContrast;
    wxColour background;
    wxColour text;    // the texts and the unchecked icons
    wxColour locked;  // the labels and icons of locked options
    wxColour accent;  // the checked icons, and the status mark before a result
    wxColour success; // the status mark after a success
    wxColour failure; // the status mark after a failure

    bool operator==(const sWindowColours& other) const
    {
        return highContrast == other.highContrast && background == other.background && text == other.text &&
               locked == other.locked && accent == other.accent && success == other.success &&
               failure == other.failure;
    }
    bool operator!=(const sWindowColours& other) const { return !(*this == other); }
};

// The colours for now: the system's while it reports high contrast
// (SPI_GETHIGHCONTRAST), the window's own otherwise.
sWindowColours WindowColours();
// Whether `colour` can be told from `background`: a contrast ratio of at
// least 3 to 1, as graphics need (WCAG 2.1, 1.4.11).
bool StandsOut(const wxColour& colour, const wxColour& background);
