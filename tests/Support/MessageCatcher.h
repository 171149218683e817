// Collects the messages that reach the engine's message hook while it lives,
// for tests that check what the engine reported.
#pragma once

#include "Core/HoMessages.h"

#include <initializer_list>
#include <string>
#include <vector>

class MessageCatcher {
public:
    MessageCatcher() : scope_(&MessageCatcher::receive, this) {}

    std::vector<std::string> messages;

    // Whether one message contains all the parts.
    bool hasMessage(std::initializer_list<const char*> parts) const
    {
        for (const std::string& message : messages) {
            bool all = true;
            for (const char* part : parts)
                all = all && message.find(part) != std::string::npos;
            if (all)
                return true;
        }
        return false;
    }

    // Every message, one a line (for failure output).
    std::string allMessages() const
    {
        std::string text;
        for (const std::string& message : messages)
            text += message + "\n";
        return text;
    }

private:
    static void receive(const char* text, void* self, Strova*)
    {
        static_cast<MessageCatcher*>(self)->messages.emplace_back(text);
    }

    HoMessageHookScope scope_;
};
