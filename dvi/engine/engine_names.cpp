// File names as the engine and the buffers spell them.
#include <cctype>

#include "dvi/dvi_reader.h"
#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "dvi/source_special.h"
#include "editor/text_buffer.h"

namespace TeXLink {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 can be in a plain char.
char fold(char c)
{
    if (c == '\\')
        return '/';
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

// Folding maps one character to one, so different lengths can never match. "Doc\Main.TeX" equals
// "doc/main.tex", but "a//b" and "a/b" differ: no path is normalised.
bool Same_TeX_Name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

bool Is_Absolute_TeX_Name(const std::string& name)
{
    // The colon alone decides, so "C:main.tex" counts as absolute too.
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return true;
    return (!name.empty() && name[0] == '/') || name.compare(0, 2, "\\\\") == 0;
}

std::string Full_TeX_Name(const std::string& name)
{
    // Names that start with '*', such as "* Console *", belong to no folder and stay as they are.
    if (Is_Absolute_TeX_Name(name) || (!name.empty() && name[0] == '*'))
        return name;
    return State().base_folder + name;
}

bool Is_Buffered_TeX_Input(const std::string& name)
{
    if (Is_Absolute_TeX_Name(name))
        return false;
    // A name without a dot passes, and the extension is compared without regard to case: "ch1.tex"
    // gives true, "article.CLS" false.
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return true;
    std::string extension = name.substr(dot + 1);
    for (const char* refused : {"cls", "clo", "sty", "fd", "tfm"})
        if (Same_TeX_Name(extension, refused))
            return false;
    return true;
}

TextBuffer* Find_TeX_Buffer(const std::string& name)
{
    std::string full = Full_TeX_Name(name);
    // A linear walk in list order; the first match wins, and buffers without a name are skipped.
    for (TextBuffer* buffer = buf_first; buffer; buffer = buffer->next)
        if (buffer->name && Same_TeX_Name(buffer->name, full))
            return buffer;
    return nullptr;
}

TextBuffer* TeXFile_Buffer(DVI_Document* document, uint32_t offset)
{
    if (offset == 0) {
        TeX_Message("TeXFile == 0", "WARNING-TeXFile_Buffer: ");
        return nullptr;
    }
    char text[512];
    if (!document || !DVI_Read_Special(document, offset, text, sizeof text)) {
        TeX_Message(" [special isn't accesible]", "SRC_File=");
        return nullptr;
    }
    const SourceSpecial special = Parse_Source_Special(text);
    if (!special.names_file || special.file.empty())
        return nullptr;
    // A relative file name in the special is taken from the main file's folder.
    return Find_TeX_Buffer(special.file);
}

}  // namespace TeXLink
