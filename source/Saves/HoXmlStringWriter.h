// xml_string_writer: the XML printer's output collected in one string, so a
// save document can be handed to the save writer thread as text. The XML
// archive and the tasks data document print through it.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>

struct xml_string_writer : pugi::xml_writer {
    std::string result;

    void write(const void* data, size_t size) override { result.append(static_cast<const char*>(data), size); }
};
