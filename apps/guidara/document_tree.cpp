/*
 * Turns the documents' title paths into a tree whose nodes refer to each other by index into one
 * vector, so the links survive its growth. FillDocumentTree empties the model and passes each
 * document it shows to InsertTreePath, which finds or makes the groups and appends the document as
 * a leaf. The two previous-group fields carry over from one insertion to the next, so the order of
 * the documents decides whether a group appears again.
 */
#include "apps/guidara/document_tree.h"

#include "apps/guidara/text_compare.h"

namespace guidara {
namespace {

int add_node(DocumentTree& tree, int parent, const std::string& text, int document) {
    int node = static_cast<int>(tree.nodes.size());
    tree.nodes.push_back(TreeNode{text, parent, document, kImageNoDoc, {}});
    (parent == kTreeRoot ? tree.top : tree.nodes[static_cast<std::size_t>(parent)].children).push_back(node);
    return node;
}

int depth_of(const DocumentTree& tree, int node) {
    int depth = 0;
    for (; node != kTreeRoot; node = tree.nodes[static_cast<std::size_t>(node)].parent)
        ++depth;
    return depth;
}

bool names(const DocumentTree& tree, int node, int parent, const std::string& text) {
    return node >= 0 && tree.nodes[static_cast<std::size_t>(node)].parent == parent &&
           EqualNoCase(tree.nodes[static_cast<std::size_t>(node)].text, text);
}

int group_under(DocumentTree& tree, int parent, int level, const std::string& text) {
    if (level <= 1) {
        // The parent is compared too, so a remembered second-level group is not reused under
        // another top group: after "A>X>d", the path "B>X>e" makes a new X under B.
        int& previous = level == 0 ? tree.previous_top : tree.previous_second;
        if (!names(tree, previous, parent, text))
            previous = add_node(tree, parent, text, -1);
        return previous;
    }
    // A document with the same text is not taken for the group.
    for (int child : tree.nodes[static_cast<std::size_t>(parent)].children)
        if (names(tree, child, parent, text) && tree.nodes[static_cast<std::size_t>(child)].document < 0)
            return child;
    return add_node(tree, parent, text, -1);
}

}  // namespace

int InsertTreePath(DocumentTree& tree, const std::string& path, int parent, int document) {
    int level = depth_of(tree, parent);
    std::size_t start = 0;
    for (std::size_t end; (end = path.find('>', start)) != std::string::npos; start = end + 1)
        parent = group_under(tree, parent, level++, path.substr(start, end - start));
    return add_node(tree, parent, path.substr(start), document);
}

TreeImage DocumentImage(const Document& document) {
    if (document.keyword_file.empty())
        return kImageNoKeys;
    return document.search_flag ? kImageUsed : kImageUnused;
}

void FillDocumentTree(Collection& collection, DocumentTree& tree, bool show_all) {
    tree = DocumentTree{};
    std::size_t count = collection.documents.size();
    for (std::size_t i = 0; i < count; ++i) {
        Document& document = collection.documents[i];
        document.tree_item = -1;
        // The values lie between 50 and 75: with 4000 documents the first call comes at i = 999
        // and passes 50 + 25 * 1000 / 4000 = 56.
        if (collection.progress && i % 1000 == 999)
            collection.progress(50 + static_cast<int>(25 * (i + 1) / count));
        if (!show_all && document.keyword_file.empty())
            continue;
        document.tree_item = InsertTreePath(tree, document.title, kTreeRoot, static_cast<int>(i));
        tree.nodes[static_cast<std::size_t>(document.tree_item)].image = DocumentImage(document);
    }
}

}  // namespace guidara
