// A figure a special names is read from the document's folder, else from
// the TeX tree where kpsewhich finds it on dvips's figure path.
#include <gtest/gtest.h>

#include "dvi/dvi_document.h"
#include "dvi/dvi_figure_path.h"
#include "peer_support.h"
#include "ps/safe_mode.h"

namespace {

TEST(FigurePath, TheDocumentsFolderThenTheTeXTree)
{
    const std::string in_tree = Kpsewhich("beamericonbook.eps");
    if (in_tree.empty())
        GTEST_SKIP() << "needs beamer (scripts/packages.txt)";
    TempFolder folder;
    const std::string beside = folder.path() + "/beside.eps";
    Write_Text(beside, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n");
    DVI_Document document;
    document.path = folder.path() + "/paper.dvi";
    PS_SafeSetDocumentFolder(folder.path());
    struct Case {
        std::string name, path;
    };
    const Case cases[] = {
        {"beside.eps", beside},
        {"beamericonbook.eps", in_tree},
        {"pellix-no-such-figure.eps", folder.path() + "/pellix-no-such-figure.eps"},
        {"/elsewhere/figure.eps", "/elsewhere/figure.eps"},
        {"`gunzip -c figure.eps.gz", "`gunzip -c figure.eps.gz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DVI_Figure_Path(&document, c.name), c.path) << c.name;
    // A copy of its own in the document's folder comes first.
    Write_Text(folder.path() + "/beamericonbook.eps", "%!PS-Adobe-3.0 EPSF-3.0\n");
    EXPECT_EQ(DVI_Figure_Path(&document, "beamericonbook.eps"), folder.path() + "/beamericonbook.eps");
    PS_SafeSetDocumentFolder("");
}

}  // namespace
