/*
 * Extracts from a run's leftovers what the next run needs to know: which files the document read,
 * which it wrote, which were missing and whether another run was asked for. Names are brought to
 * one relative form before they are compared, so that different spellings of a file count once.
 * Lists keep the order of first appearance. The functions share no state and work only on the text
 * they are given.
 */
#include "platform/orvane/orvane_recorder.h"

#include <algorithm>
#include <fstream>

namespace orvane {

namespace {

// `path` relative to `folder` when it lies inside it, else "".
std::string inside(const std::string& path, const std::string& folder)
{
    // The slash test keeps "/run2/a" from counting as inside "/run", and the size test refuses the
    // bare folder.
    if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != '/')
        return "";
    return path.substr(folder.size() + 1);
}

std::string without_dot_slash(std::string name)
{
    while (name.compare(0, 2, "./") == 0)
        name.erase(0, 2);
    return name;
}

void add_once(std::vector<std::string>* list, const std::string& name)
{
    if (std::find(list->begin(), list->end(), name) == list->end())
        list->push_back(name);
}

}  // namespace

RecordedFiles Read_Recorder_File(const std::string& path, const std::string& run_folder,
                                 const std::string& source_folder)
{
    RecordedFiles files;
    // Held back until the whole list is read, because a file such as job.aux may be read before
    // the line that shows it is also written.
    std::vector<std::string> inputs;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 7, "OUTPUT ") == 0) {
            std::string name = line.substr(7);
            // A relative name already counts from the run's folder. With "/run" as that folder,
            // "/run/job.dvi" becomes "job.dvi", and an absolute name elsewhere is dropped.
            std::string relative = name[0] == '/' ? inside(name, run_folder) : without_dot_slash(name);
            if (!relative.empty())
                add_once(&files.outputs, relative);
        } else if (line.compare(0, 6, "INPUT ") == 0) {
            std::string name = line.substr(6);
            std::string relative = name[0] != '/' ? without_dot_slash(name) : inside(name, run_folder);
            // Only a name outside the run's folder is tried against the source folder; one outside
            // both, such as a class in the TeX tree, is left out.
            if (relative.empty())
                relative = inside(name, source_folder);
            if (!relative.empty())
                add_once(&inputs, relative);
        }
    }
    for (const auto& name : inputs)
        if (std::find(files.outputs.begin(), files.outputs.end(), name) == files.outputs.end())
            files.document_inputs.push_back(name);
    return files;
}

std::vector<std::string> Missing_Inputs(const std::string& terminal)
{
    std::vector<std::string> names;
    // The text is searched once for each phrase, so names come grouped by phrase and not in
    // terminal order.
    for (const char* lead : {"can't find file `", "File `"}) {
        size_t length = std::char_traits<char>::length(lead);
        for (size_t at = terminal.find(lead); at != std::string::npos; at = terminal.find(lead, at + 1)) {
            size_t start = at + length;
            size_t end = terminal.find('\'', start);
            // A closing quote on a later line doesn't belong to this name, and an empty name is of
            // no use.
            if (end == std::string::npos || end == start || terminal.find('\n', start) < end)
                continue;
            // "File `" also opens other messages, so the words after the quote decide.
            if (std::string(lead) == "File `" && terminal.compare(end, 12, "' not found.") != 0)
                continue;
            std::string name = without_dot_slash(terminal.substr(start, end - start));
            add_once(&names, name);
            // Only the last component is searched for a dot: "a.b/chap" still gets "a.b/chap.tex".
            // Without a slash, npos + 1 wraps to 0 and the whole name is searched.
            if (name.find('.', name.find_last_of('/') + 1) == std::string::npos)
                add_once(&names, name + ".tex");
        }
    }
    return names;
}

bool Asks_For_Rerun(const std::string& terminal)
{
    return terminal.find("Rerun to get") != std::string::npos;
}

}  // namespace orvane
