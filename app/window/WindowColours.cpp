#include "WindowColours.h"

#include "install/system/SystemCalls.h"

#include <wx/settings.h>

#include <algorithm>
#include <cmath>

namespace
{
// WCAG 2.1's relative luminance of an sRGB colour.
double Luminance(const wxColour& colour)
{
    const auto linear = [](unsigned char channel)
    {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) + 0.0722 * linear(colour.Blue());
}

bool HighContrastOn()
{
    HIGHCONTRASTW contrast = {};
    contrast.cbSize = sizeof(contrast);
    // Where the system cannot say, the window keeps its own colours.
    return sys::GetHighContrast(&contrast) && (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}
} // namespace

bool StandsOut(const wxColour& colour, const wxColour& background)
{
    const double one = Luminance(colour);
    const double other = Luminance(background);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05) >= 3.0;
}

sWindowColours WindowColours()
{
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    if (!HighContrastOn())
        return {
            false, *wxWHITE, *wxBLACK, grey, wxColour(0, 144, 31), wxColour(0, 144, 32), wxColour(160, 0, 0)};
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    // The marks are told apart by their shapes; their colour shows that they
    // matter, where the scheme's highlight stands out at all.
    const wxColour mark = StandsOut(highlight, background) ? highlight : text;
    return {true, background, text, grey, mark, mark, mark};
}
