#include "dvi/dvi_figure_path.h"

#include "dvi/dvi_reader.h"
#include "lokadis/lokadis.h"
#include "ps/file_gate.h"

std::string DVI_Figure_Path(const DVI_Document* document, const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '`' || name[0] == '|' || !document)
        return name;
    // The process never makes the document's folder current: the name is
    // joined to it.
    const std::string beside_document = DVI_Directory(document) + name;
    if (PS_DocumentFileReadable(beside_document))
        return beside_document;
    if (const char* found = LKDearch("pict", name.c_str()))
        return found;
    return beside_document;
}
