// The oracle of the engine's pages: TeX Live's latex run on the same text
// in a folder of its own, again until its aux and toc files stop changing
// (as often as a writer runs it to settle references), its pages read
// bop to eop with the back pointers cleared (they depend on where the
// file's pages start, not on what they hold).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dvi/dvibuf.h"

// Runs latex on `main` with `files` (name -> text) and returns its pages;
// empty when latex wrote no DVI.
std::vector<std::string> Latex_Pages(const std::map<std::string, std::string>& files, const std::string& main);

// The whole DVI file latex writes of `main`, run as Latex_Pages runs it;
// empty when latex wrote none.
std::string Latex_Dvi_File(const std::map<std::string, std::string>& files, const std::string& main);

// The pages of a DVI file, as Latex_Pages gives them.
std::vector<std::string> Dvi_File_Pages(const std::string& path);

// The pages the DVIBUF shows, through `get`, back pointers cleared.
std::vector<std::string> Engine_Pages(DVIBUF* buffer, DVIBUF_Get_Proc get);
