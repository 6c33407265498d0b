// What a window shows, pixel for pixel, for the tests that look at it.
#pragma once

#include "EventPump.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdlib>

namespace test
{
// The pixels of a window's client area as it is shown, once it has painted.
inline wxImage Capture(wxWindow* window)
{
    window->Refresh();
    window->Update();
    Pump(50);
    wxClientDC screen(window);
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size);
    {
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    return bitmap.ConvertToImage();
}

// Whether a pixel has the colour, within `tolerance` in each channel.
inline bool Near(const wxImage& image, int x, int y, const wxColour& colour, int tolerance = 24)
{
    return std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
           std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
           std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance;
}

// Whether some pixel inside `area` has the colour (within 8 in each channel).
inline bool Shows(const wxImage& image, const wxRect& area, const wxColour& colour)
{
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
            if (Near(image, x, y, colour, 8))
                return true;
    return false;
}
} // namespace test
