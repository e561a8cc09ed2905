/*
 * Turns the update server's reply into a yes or no on running the setup program. The reply must
 * first pass the tag checks, and a failed one shows a box and ends with 0. The two revisions are
 * compared next, and the installed packages are counted only when the server is not ahead, so one
 * call asks at most one question.
 */
#include "apps/fetchy/xref_reply.h"

#include "apps/fetchy/decimal_text.h"
#include "apps/fetchy/package_index.h"

namespace fetchy {
namespace {

constexpr const char* kQuestionCaption = "Pellix TeX Update Question";
constexpr const char* kIncorrectCaption = "Incorrect XRef Responce:";

bool Holds(const std::string& text, const char* tag) {
    return text.find(tag) != std::string::npos;
}

// "<error>" without "</error>" gives the whole rest of the reply.
std::string ErrorText(const std::string& reply) {
    // The caller must have found the tag already: the search result is used unchecked, and the
    // text starts right behind the tag's 7 characters.
    const std::string tag = "<error>";
    std::string text = reply.substr(reply.find(tag) + tag.size());
    return text.substr(0, text.find("</error>"));
}

}  // namespace

int CheckXRefReply(const std::string& reply, const UpdateSettings& settings, FetchyUi& ui) {
    if (!Holds(reply, "<pellix") || !Holds(reply, "<xref")) {
        ui.ShowBox(reply, kIncorrectCaption);
        return 0;
    }
    const std::string revision_tag = "<revision>";
    const std::size_t revision_at = reply.find(revision_tag);
    if (revision_at == std::string::npos) {
        if (Holds(reply, "<error>"))
            ui.ShowBox("Pellix TeX Update has been rejected by server because of\n\n'" +
                           ErrorText(reply) + "'\n\n" + kSupportSentence,
                       "Pellix TeX SETUP Error");
        else
            ui.ShowBox(reply, kIncorrectCaption);
        return 0;
    }
    const int server_revision =
        LeadingDecimal(std::string_view(reply).substr(revision_at + revision_tag.size()));

    int local_revision = 0;
    if (!ReadIndexRevision(settings.index_path, local_revision)) {
        ui.ShowBox(settings.index_path, "Pellix TeX Update Error - Can't locate index.");
        // An unreadable index does not end the check: it counts as revision 0, so a server
        // revision of 5 still leads to the first question below.
        local_revision = 0;
    }

    // A "no" here ends the call with 0 as well, without a look at the packages.
    if (local_revision < server_revision)
        return ui.AskYesNo(
                   "Pellix TeX network package library has been updated.\n\n"
                   "Do you want to check what components of Pellix TeX may be updated now ?",
                   kQuestionCaption)
                   ? 1
                   : 0;
    if (CountOutdatedPackages(settings) > 0)
        return ui.AskYesNo(
                   "Some components of Pellix TeX may be updated from network package "
                   "library.\n\nDo you want to update them now ?",
                   kQuestionCaption)
                   ? 1
                   : 0;
    return 0;
}

}  // namespace fetchy
