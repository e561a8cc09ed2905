/*
 * Composes the question from whichever of the three arguments are known, treating null ones as
 * empty.
 */
#include "lokadis/setup_questions/download_question.h"

namespace pellix::lokadis_gui {

std::string DownloadQuestion(const char* network_path, const char* request, const char* mirror) {
    std::string package, file;
    if (std::string path = network_path ? network_path : ""; path.size() > 1 && path[0] == ':') {
        // In ":p:d/f" the second colon is at 2, which gives package "p" and file "d/f". Without a
        // second colon both stay empty.
        std::size_t second = path.find(':', 1);
        if (second != std::string::npos) {
            package = path.substr(1, second - 1);
            file = path.substr(second + 1);
        }
    }
    // Falls back on the request: the part after its last '+', or all of it without one.
    if (package.empty()) {
        std::string text = request ? request : "";
        package = text.substr(text.find_last_of('+') == std::string::npos ? 0 : text.find_last_of('+') + 1);
    }
    std::string source = mirror && *mirror ? mirror : "the configured mirror";
    std::string question = file.empty() ? "A file that is not installed is needed.\n\n"
                                        : "The file " + file + " is not installed.\n\n";
    return question + "Download the package " + package + " from " + source +
           " and install it into your TeX tree?";
}

}  // namespace pellix::lokadis_gui
