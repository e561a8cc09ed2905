// The document tree as a plain model: groups and documents by their title
// paths ("TeX Live>Guides>texlive-en"). The main dialog mirrors it into
// its tree control; the images are the four of the tree's image list.
#pragma once

#include "apps/guidara/collection.h"

#include <string>
#include <vector>

namespace guidara {

enum TreeImage { kImageNoDoc = 0, kImageNoKeys = 1, kImageUnused = 2, kImageUsed = 3 };

constexpr int kTreeRoot = -1;

struct TreeNode {
    std::string text;
    int parent = kTreeRoot;
    int document = -1;  // -1 for a group
    TreeImage image = kImageNoDoc;
    std::vector<int> children;
};

struct DocumentTree {
    std::vector<TreeNode> nodes;
    std::vector<int> top;  // the nodes at the top level, in order
    // The groups of the previous insertion at the top level and the level
    // below it: only they are reused there.
    int previous_top = -1;
    int previous_second = -1;
};

// Inserts the document under parent along path, split at '>': each group
// is looked for among the current node's children (without regard to
// case) and made as the last child when missing; at the top level and the
// level below it only the previous insertion's group is reused, so the
// documents of one group are expected one after the other. Returns the
// document's new node.
int InsertTreePath(DocumentTree& tree, const std::string& path, int parent, int document);

// The image that shows a document: NoKeys without a keyword file, else
// Used when its keywords are searched and Unused when not.
TreeImage DocumentImage(const Document& document);

// Rebuilds the tree: every document with show_all, else only those with a
// keyword file; records each document's node.
void FillDocumentTree(Collection& collection, DocumentTree& tree, bool show_all);

}  // namespace guidara
