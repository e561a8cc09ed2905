/*
 * Checks how documents are grouped into a tree by titles such as "A>B>C", and which of them are
 * shown. A tree is filled by InsertTreePath or FillDocumentTree and then flattened by Dump into
 * indented lines, which are compared with the expected ones. Nodes refer to their children and
 * documents by number, so the numbers in the expected lines also show that each document hangs in
 * the right place.
 */
#include "apps/guidara/document_tree.h"

#include <gtest/gtest.h>

namespace guidara {
namespace {

// The tree as indented lines: "text [document]" with two blanks a level.
void Dump(const DocumentTree& tree, const std::vector<int>& nodes, int depth, std::vector<std::string>& out) {
    for (int n : nodes) {
        const TreeNode& node = tree.nodes[static_cast<std::size_t>(n)];
        // A group has a negative document number and gets no brackets; 0 is a real document, hence
        // the ">=".
        out.push_back(std::string(2 * depth, ' ') + node.text +
                      (node.document >= 0 ? " [" + std::to_string(node.document) + "]" : ""));
        Dump(tree, node.children, depth + 1, out);
    }
}

std::vector<std::string> Dump(const DocumentTree& tree) {
    std::vector<std::string> out;
    Dump(tree, tree.top, 0, out);
    return out;
}

struct TreeCase {
    const char* name;
    std::vector<std::string> titles;
    std::vector<std::string> tree;
};

void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.name; }

class TreePaths : public ::testing::TestWithParam<TreeCase> {};

TEST_P(TreePaths, GroupDocumentsByTitle) {
    DocumentTree tree;
    // The title's position serves as the document number, so "[2]" in an expected tree means the
    // third title.
    for (std::size_t i = 0; i < GetParam().titles.size(); ++i)
        InsertTreePath(tree, GetParam().titles[i], kTreeRoot, static_cast<int>(i));
    EXPECT_EQ(Dump(tree), GetParam().tree);
}

// Groups match without regard to case and keep their first spelling: "a>b>y" lands under "A" and
// "B". A document is not reused as a group, so "A>B>C>d" after "A>B>C" makes a second "C".
INSTANTIATE_TEST_SUITE_P(
    Titles, TreePaths,
    ::testing::Values(
        TreeCase{"Nested", {"A>B>C"}, {"A", "  B", "    C [0]"}},
        TreeCase{"Flat", {"One", "Two"}, {"One [0]", "Two [1]"}},
        TreeCase{"SameGroupsFollowing", {"A>B>x", "a>b>y", "A>c"}, {"A", "  B", "    x [0]", "    y [1]", "  c [2]"}},
        // Only the previous insertion's group is reused at the top two
        // levels: a group that comes back later is made again.
        TreeCase{"GroupComingBackAtTheTop", {"A>x", "B>y", "A>z"}, {"A", "  x [0]", "B", "  y [1]", "A", "  z [2]"}},
        TreeCase{"GroupComingBackAtLevelTwo", {"A>B>x", "A>C>y", "A>B>z"},
                 {"A", "  B", "    x [0]", "  C", "    y [1]", "  B", "    z [2]"}},
        // Deeper, every child is searched.
        TreeCase{"DeeperGroupsAreFoundAgain", {"A>B>C>x", "A>B>D>y", "A>B>c>z"},
                 {"A", "  B", "    C", "      x [0]", "      z [2]", "    D", "      y [1]"}},
        TreeCase{"DocumentNamedLikeAGroup", {"A>B>C", "A>B>C>d"}, {"A", "  B", "    C [0]", "    C", "      d [1]"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentTree, ShowAllDecidesWhetherDocumentsWithoutKeywordsAreShown) {
    Collection collection;
    auto add = [&](const char* title, const char* keyword_file, int search_flag) {
        Document document;
        document.title = title;
        document.keyword_file = keyword_file;
        document.search_flag = search_flag;
        collection.documents.push_back(document);
    };
    add("G>Plain", "", 0);
    add("G>Searched", "/d/s.DDF", 1);
    add("G>Kept", "/d/k.DDF", 0);
    DocumentTree tree;
    FillDocumentTree(collection, tree, true);
    EXPECT_EQ(Dump(tree), (std::vector<std::string>{"G", "  Plain [0]", "  Searched [1]", "  Kept [2]"}));
    std::vector<TreeImage> images;
    for (const TreeNode& node : tree.nodes)
        images.push_back(node.image);
    // In node order: the group has no document, Plain has no keyword file, Searched has one with
    // its search flag set, and Kept has one with the flag at 0.
    EXPECT_EQ(images, (std::vector<TreeImage>{kImageNoDoc, kImageNoKeys, kImageUsed, kImageUnused}));
    // tree_item is a position in tree.nodes: G is 0, Plain 1, Searched 2 and Kept 3.
    EXPECT_EQ(collection.documents[2].tree_item, 3);

    // Filling the same tree again replaces its content and renumbers the documents: without Plain,
    // Searched moves from node 2 to 1.
    FillDocumentTree(collection, tree, false);
    EXPECT_EQ(Dump(tree), (std::vector<std::string>{"G", "  Searched [1]", "  Kept [2]"}));
    // Left out of the tree, the document stays in the table, so the
    // destination list still opens it.
    EXPECT_EQ(collection.documents.size(), 3u);
    EXPECT_EQ(collection.documents[0].tree_item, -1);
    EXPECT_EQ(collection.documents[1].tree_item, 1);
}

}  // namespace
}  // namespace guidara
