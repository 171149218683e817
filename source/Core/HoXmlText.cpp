/*
 * Finds the first text directly inside an XML element, and turns a parser's byte offset into a
 * line number.
 */
#include "Core/HoXmlText.h"

#include <pugixml.hpp>

#include <algorithm>

const char* xmlElementText(const pugi::xml_node& node)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return child.value();
    return "";
}

int xmlLineOfOffset(const char* data, size_t size, std::ptrdiff_t offset)
{
    const size_t end = std::min(size, size_t(std::max<std::ptrdiff_t>(offset, 0)));
    return 1 + int(std::count(data, data + end, '\n'));
}
