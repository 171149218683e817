// Reading the text data files written as XML (the localization table, the
// credits, the strategy guide): an element's text, and the line a parse
// error stands on.
#pragma once

#include <cstddef>

namespace pugi {
class xml_node;
}

// The text of an element: its first text or character-data child ("" when
// it has none).
const char* xmlElementText(const pugi::xml_node& node);

// The line, from 1, of a byte offset into data as the parser reports it; an
// offset outside the data counts to the nearer end.
int xmlLineOfOffset(const char* data, size_t size, std::ptrdiff_t offset);
