/*
 * Builds a reader's command line from its template in two passes. The root folder goes into the
 * template text first, so the marker scan that follows reads it like the rest of the template. The
 * path, the parameters and the program paths go straight to the result and are not scanned again.
 */
#include "apps/guidara/reader_template.h"

#include "apps/guidara/document_spec.h"
#include "lokadis/lokadis.h"

namespace guidara {

std::string FindTeXProgram(const std::string& name) {
    const char* path = LKDearch("$TEXBIN", name.c_str());
    return path ? path : "";
}

std::string ExpandReaderTemplate(const std::string& reader_template, const std::string& root,
                                 const std::string& document_path, const std::string& parameters,
                                 ProgramLookup find_program) {
    std::string text = reader_template;
    std::size_t at = 0;
    for (int replaced = 0; replaced < 2 && (at = text.find("%s", at)) != std::string::npos; ++replaced) {
        text.replace(at, 2, root);
        // Steps over the inserted root, so a "%s" inside it is not replaced in turn.
        at += root.size();
    }
    // Program names longer than this are not looked up.
    constexpr std::size_t kProgramNameLimit = 31;
    std::string command;
    bool skipping = false;  // inside {...} without parameters
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (skipping) {
            // A dropped group ends at the first '}'; until then '~' and '<' have no meaning.
            skipping = c != '}';
            continue;
        }
        switch (c) {
        case '^':
            command += WithoutExtension(document_path);
            break;
        case '#':
            command += parameters;
            break;
        case '{':
            skipping = parameters.empty();
            break;
        case '}':
            break;
        case '~':
            if (++i < text.size())
                command += text[i];
            break;
        case '<': {
            std::size_t end = text.find('>', i + 1);
            // Without a closing '>' the '<' is an ordinary character and the scan goes on right
            // after it.
            if (end == std::string::npos) {
                command += c;
                break;
            }
            std::string name = text.substr(i + 1, end - i - 1);
            if (name.size() <= kProgramNameLimit)
                command += find_program(name);
            // Stops on the '>', which the loop's increment then passes.
            i = end;
            break;
        }
        default:
            command += c;
        }
    }
    return command;
}

}  // namespace guidara
