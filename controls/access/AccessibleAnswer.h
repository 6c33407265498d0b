// How an accessible object without parts of its own answers: a question
// about the object itself gets the value, one about a part is refused.
#pragma once

#include <wx/access.h>

template <typename Answer, typename Value>
wxAccStatus AnswerAboutItself(int childId, Answer* answer, const Value& value)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    *answer = value;
    return wxACC_OK;
}
