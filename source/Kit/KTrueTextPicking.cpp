// Finding the character under a point of a text field's line.
#include "Kit/KTrueText.h"

#include "Kit/Base/KTextFace.h"

// Returns the first character whose middle lies right of x, so a point past the last middle gives
// the count, and null text gives -1.
int KTrueText::getCharIndexAt(const char* text, float x1, float, float margin, float spacing, float x, float,
                              int charCount) const
{
    if (text == nullptr)
        return -1;
    int count = KTextFace::getCharCount(text, encoding_);
    if (charCount >= 0 && charCount < count)
        count = charCount;
    float pen = x1 + margin;
    float before = 0.0f;
    for (int i = 0; i < count; ++i) {
        // A character's width is the growth of the measured prefix: 10 then 18 gives 8.
        float after = getCharsWidth(text, i + 1, spacing, 1.0f);
        float width = after - before;
        if (x < pen + width / 2.0f)
            return i;
        pen += width;
        before = after;
    }
    return count;
}
