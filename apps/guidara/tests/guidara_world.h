// The world a Guidara test runs in: a documentation tree and an
// installation TEXMF.INI of its own under the test's private folder, and
// the messages Guidara posted there.
#pragma once

#include <string>

namespace guidara::testing {

// The test's own folder (fresh for every test).
std::string TestRoot();

void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
// Creates the folders of path's directory part.
void MakeParentFolders(const std::string& path);

// Points Lokadis at a TEXMF.INI whose "TeX system documentation" is
// DocRoot() and whose variables VARTEX, TEXBIN and DOCSERVER lead to
// folders of this test. Call before the first Lokadis call of the test.
void SetUpWorld();
std::string DocRoot();       // documents and keyword files
std::string DownloadRoot();  // $VARTEX/doc
std::string BinRoot();       // $TEXBIN
std::string DocServer();     // $DOCSERVER
std::string UserIni();       // the Lokadis user INI

// Whether a stored message holds text.
bool MessageSeen(const std::string& text);
// The kind byte of the newest message that holds text, -1 when none.
int MessageKind(const std::string& text);

}  // namespace guidara::testing
