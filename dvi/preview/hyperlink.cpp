#include "dvi/preview/hyperlink.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "dvi/display_list.h"
#include "dvi/dvi_reader.h"
#include "dvi/dvi_special_args.h"
#include "dvi/preview/document_view.h"
#include "dvi/preview/preview_state.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "ps/opstack.h"

namespace {

bool open_detached(const std::vector<std::string>& argv) { return pellix::platform::start_detached(argv); }

LinkLauncher launcher = open_detached;

std::string right_link_text;
int right_link_kind = 0;
constexpr size_t LINK_TEXT_LIMIT = 256;

constexpr int BOX_YES_NO_QUESTION = 0x24;
constexpr int ANSWER_YES = 6;

// The user says whether the document may start this; no box, no start.
// The box names the program the user is in.
bool confirmed(const std::string& what) {
    if (!Preview.shell.message_box) return false;
    const std::string text = "The document asks to open:\n\n" + what + "\n\nOpen it?";
    const char* caption = Preview.shell.viewer ? "Sevok - Link" : "Scrivla - Link";
    return Preview.shell.message_box(text.c_str(), caption, BOX_YES_NO_QUESTION) == ANSWER_YES;
}

// A web address or other URL: a scheme of two or more letters, digits,
// '+', '-' or '.', starting with a letter, then ':' (a drive letter is
// not a scheme).
bool is_url(const std::string& target) {
    const size_t colon = target.find(':');
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(target[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = target[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool starts_with_nocase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// A file the link names, relative to the document's folder; always an
// absolute path, so that the opener never takes it for an option.
std::string document_file(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    std::string folder = Preview.document ? DVI_Directory(Preview.document) : std::string();
    if (folder.empty() || folder[0] != '/') folder = "/";
    if (folder.back() != '/') folder += '/';
    return folder + (name.compare(0, 2, "./") == 0 ? name.substr(2) : name);
}

// A target outside the document as the script and the opener get it: a
// web address as it stands; a file (a plain name, or one behind "file:"
// or "run:", as hyperref writes links to other files) from the document's
// folder, never from the folder the program was started in.
std::string outside_target(const std::string& target) {
    if (starts_with_nocase(target, "run:") || starts_with_nocase(target, "file:"))
        return document_file(target.substr(target.find(':') + 1));
    return is_url(target) ? target : document_file(target);
}

void open_target(const std::string& opened) {
    if (!confirmed(opened)) {
        Preview_Post("INFO: Link not opened: ", opened.c_str(), LKD_KIND_RUN);
        return;
    }
    if (!launcher({"xdg-open", opened})) Preview_Post("ERROR: Can't open link: ", opened.c_str(), LKD_KIND_ERROR);
}

// Runs the script's procedure with the text on the operand stack, when
// the script defines it.
void run_with_text(const char* procedure, const std::string& text) {
    if (!Preview.shell.run_procedure) return;
    PS_push_string(text.c_str(), 1);
    const std::string call = std::string("/") + procedure + " where { pop " + procedure + " } { pop } ifelse";
    Preview.shell.run_procedure(call.c_str());
}

// The script's "HyperShell" decides first what a link to a target outside
// the document does: true when it took the link; otherwise (and without
// the procedure) the program opens it once the user says yes.
bool script_takes(const std::string& target) {
    if (!Preview.shell.run_procedure) return false;
    const int depth = PS_ocount;
    PS_push_string(target.c_str(), 1);
    Preview.shell.run_procedure("/HyperShell where { pop HyperShell } { pop false } ifelse");
    const bool taken = PS_ocount == depth + 1 && PS_typeof(PS_top()) == PS_BOOLEAN && PS_top().value.word != 0;
    if (PS_ocount > depth) PS_ocount = depth;
    return taken;
}

// A link's command line may choose what the program shows (the instance
// "-!ID", a file, a source place) but none of the program's other options:
// those write files ("-export:"), and the user was only asked to "open".
// Every word is looked at, whether the program's splitter or the script's
// reads it (a quote or a blank before the dash), so no quoting hides one.
bool shows_only(const std::string& line) {
    for (size_t at = 0; at < line.size(); ++at) {
        const bool word_start = at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t' || line[at - 1] == '"';
        if (word_start && line[at] == '-' && (at + 1 >= line.size() || line[at + 1] != '!')) return false;
    }
    return true;
}

void run_do(const std::string& value) {
    if (value[0] == '-') {
        if (!shows_only(value)) {
            Preview_Post("WARNING: A link may not give the program options: ", value.c_str(), LKD_KIND_WARNING);
            return;
        }
        if (!confirmed(value) || !Preview.shell.command_line) return;
        Preview.shell.command_line(value.c_str());
        return;
    }
    Preview_Post("Send Commands to Editor: ", value.c_str(), LKD_KIND_PLAIN);
    if (confirmed(value)) run_with_text("CallEditor", value);
}

}  // namespace

LinkLauncher Set_Link_Launcher(LinkLauncher next) {
    const LinkLauncher before = launcher;
    launcher = next ? next : open_detached;
    return before;
}

int DVI_HyperLink(const char* special_text) {
    std::string text = special_text ? special_text : "";
    if (!starts_with_nocase(text, "html:") || text.size() < 7 || (text[6] != 'a' && text[6] != 'A')) return 0;
    text.erase(0, 7);
    if (!text.empty() && text.back() == '>') text.pop_back();
    std::string key, value, name;
    bool has_value = false, named = false;
    size_t pos = 0;
    while (Next_Keyword_Value(text, &pos, &key, &value, &has_value)) {
        if (!has_value) {
            Preview_Post("Loss address/name for hyperkey:", key.c_str(), LKD_KIND_WARNING);
            return 0;
        }
        if (strcasecmp(key.c_str(), "name") != 0) break;
        name = value;
        named = true;
        key.clear();
    }
    if (strcasecmp(key.c_str(), "do") == 0 && !value.empty()) {
        run_do(value);
    } else if (strcasecmp(key.c_str(), "href") == 0 && !value.empty()) {
        if (value[0] == '#')
            Goto_Label(value.c_str() + 1);
        else if (const std::string target = outside_target(value); !script_takes(target))
            open_target(target);
    } else if (named) {
        run_with_text("$DefineBookMark", name);
    }
    return 0;
}

void Remember_Right_Link(const DisplayItem* item) {
    right_link_kind = item ? item->kind : 0;
    right_link_text = item ? item->text.substr(0, LINK_TEXT_LIMIT) : std::string();
}

const std::string& Right_Link_Text(int* kind) {
    *kind = right_link_kind;
    return right_link_text;
}
