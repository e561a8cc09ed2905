// Collects what the DVI code reports for the duration of a test.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "dvi/dvi_message.h"

// Installs itself as the message sink when constructed and puts the previous sink and context back
// when destroyed, so captures may nest if they end in reverse order. In between, reported texts
// are appended to one vector, which the queries search by substring.
class MessageCapture {
public:
    MessageCapture() { DVI_Set_Message_Sink(collect, this, &previous_, &previous_context_); }
    ~MessageCapture() { DVI_Set_Message_Sink(previous_, previous_context_); }
    // The sink is given this object's address, and a copy's destructor would restore the old sink
    // too early.
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    std::vector<std::string> messages;

    bool contains(const std::string& part) const
    {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(part) != std::string::npos; });
    }
    int count(const std::string& part) const
    {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.find(part) != std::string::npos;
        }));
    }

private:
    static void collect(const std::string& text, void* self)
    {
        static_cast<MessageCapture*>(self)->messages.push_back(text);
    }
    DVI_Message_Sink previous_ = nullptr;
    void* previous_context_ = nullptr;
};
