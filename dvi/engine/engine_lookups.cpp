#include "dvi/engine/engine_lookups.h"

#include <cctype>
#include <mutex>
#include <set>

#include "dvi/engine/engine_calls.h"
#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "dvi/engine/engine_read_ahead.h"
#include "editor/text_buffer.h"

namespace TeXLink {

namespace {

// A name as Same_TeX_Name compares it.
std::string folded(const std::string& name)
{
    std::string text = name;
    for (char& c : text)
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The buffers' names, folded, as they were at the name count `changes`;
// and the document the next call starts with, bound to its buffer as it
// was at its edit count `edits` while `destroyed` buffers were destroyed.
// Guarded by known_lock.
struct Known {
    uint32_t changes = 0;
    bool read = false;
    std::set<std::string> names;
    std::string document;   // folded full name; empty when none is prepared
    TextBuffer* buffer = nullptr;
    uint32_t edits = 0;
    uint32_t destroyed = 0;
};
std::mutex& known_lock = *new std::mutex;
Known& known = *new Known;

// The buffer prepared for `name` (folded full name); none when it is
// another name or the buffer was edited since, or a buffer destroyed.
TextBuffer* prepared_for(const std::string& name)
{
    std::lock_guard<std::mutex> guard(known_lock);
    if (known.document.empty() || known.document != name)
        return nullptr;
    return known.destroyed == buf_destroyed() && known.edits == buf_editcount(known.buffer) ? known.buffer : nullptr;
}

// Whether Input_Open would give 0 without a buffer: no buffer has the name
// (while the names read are the buffers' names), and the buffers do not
// serve it or the document's folder holds no such file.
bool none_for_buffers(const std::string& name, const std::string& full)
{
    {
        std::lock_guard<std::mutex> guard(known_lock);
        if (!known.read || known.changes != buf_namechanges() || known.names.count(folded(full)))
            return false;
    }
    return !Is_Buffered_TeX_Input(name) || !Document_Folder_Holds(full);
}

}  // namespace

void Keep_Buffer_Names()
{
    const uint32_t changes = buf_namechanges();
    {
        std::lock_guard<std::mutex> guard(known_lock);
        if (known.read && known.changes == changes)
            return;
    }
    std::set<std::string> names;
    for (TextBuffer* buffer = buf_first; buffer; buffer = buffer->next)
        if (buffer->name)
            names.insert(folded(buffer->name));
    std::lock_guard<std::mutex> guard(known_lock);
    known.names = std::move(names);
    known.changes = changes;
    known.read = true;
}

void Prepare_Document_Input(const std::string& name)
{
    Keep_Buffer_Names();
    TextBuffer* buffer = Find_TeX_Buffer(name);
    if (buffer) {
        Refresh_Input_Buffer(buffer);
        Read_Ahead_From_Start(buffer);
    }
    std::lock_guard<std::mutex> guard(known_lock);
    known.document = buffer ? folded(Full_TeX_Name(name)) : "";
    known.buffer = buffer;
    known.edits = buffer ? buf_editcount(buffer) : 0;
    known.destroyed = buf_destroyed();
}

void Forget_Prepared_Document()
{
    std::lock_guard<std::mutex> guard(known_lock);
    known.document.clear();
    known.buffer = nullptr;
}

int Lookup_Input(TeXFileRec* file)
{
    const std::string name = file->name->name;
    const std::string full = Full_TeX_Name(name);
    const auto opening = [name] {
        TeX_Message(name.c_str(), "TeX Openning: ");
        TeX_Message(name.c_str(), "INFO: TeX Openning: ");
    };
    if (TextBuffer* buffer = prepared_for(folded(full))) {
        Bind_Input_Buffer(file, buffer);
        const char* engine_name = file->name->name;
        Post_To_Waiting_Thread([opening, buffer, engine_name] {
            opening();
            TeX_Message(buffer->name, "Openning file from buffer: ");
            Adopt_Input_Buffer(buffer, engine_name);
        });
        return 1;
    }
    if (none_for_buffers(name, full)) {
        Post_To_Waiting_Thread(opening);
        return 0;
    }
    int result = 0;
    Run_On_Waiting_Thread([&] {
        result = Input_Open(file);
        Keep_Buffer_Names();
    });
    return result;
}

}  // namespace TeXLink
