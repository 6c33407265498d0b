#include "WrappedText.h"

#include <wx/arrstr.h>

#include <windows.h>

namespace
{
// The length of the longest start of `word`, which does not fit as a whole,
// that fits: at least one character (or surrogate pair), and no surrogate
// pair cut.
size_t FittingLength(const wxString& word, int width, const std::function<int(const wxString&)>& widthOf)
{
    size_t fits = 1;
    size_t beyond = word.length();
    // The width of a start only grows with its length.
    while (fits + 1 < beyond)
    {
        const size_t middle = (fits + beyond) / 2;
        if (widthOf(word.Left(middle)) <= width)
            fits = middle;
        else
            beyond = middle;
    }
    if (IS_HIGH_SURROGATE(word[fits - 1].GetValue()))
        fits = fits > 1 ? fits - 1 : fits + 1;
    return fits;
}

// Where to break a word that is wider than a line: after the last backslash
// in the part that fits, where that keeps at least half of it on the line.
size_t BreakOf(const wxString& word, int width, const std::function<int(const wxString&)>& widthOf)
{
    const size_t fits = FittingLength(word, width, widthOf);
    if (fits >= word.length())
        return fits;
    const size_t slash = word.Left(fits).find_last_of('\\');
    return slash != wxString::npos && slash + 1 >= fits / 2 ? slash + 1 : fits;
}
} // namespace

wxString WrappedText(const wxString& text, int width, const std::function<int(const wxString&)>& widthOf)
{
    wxString wrapped;
    for (const wxString& paragraph : wxSplit(text, '\n', '\0'))
    {
        if (!wrapped.empty())
            wrapped += '\n';
        wxString line;
        for (wxString word : wxSplit(paragraph, ' ', '\0'))
        {
            const wxString joined = line.empty() ? word : line + ' ' + word;
            if (widthOf(joined) <= width)
            {
                line = joined;
                continue;
            }
            if (!line.empty())
            {
                wrapped += line + '\n';
                line.clear();
            }
            while (widthOf(word) > width)
            {
                const size_t at = BreakOf(word, width, widthOf);
                if (at >= word.length())
                    break;
                wrapped += word.Left(at) + '\n';
                word = word.Mid(at);
            }
            line = word;
        }
        wrapped += line;
    }
    return wrapped;
}
