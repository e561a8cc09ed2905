// Matching hypertext anchor names against a wanted label, anchor by
// anchor as the label scan finds them.
#pragma once

#include <cstdint>
#include <string>

#include "dvi/search/dvi_search_record.h"

struct LabelMatcher {
    DVI_SearchRecord* record = nullptr;
    bool keep_searching = false;   // after a result, look for a better one
    int wanted_line = -1;          // "NAME@line.N": N; else -1
    int best_distance = 32000;     // of a "@line." search
    double best_score = 0;         // of an approximate search
    bool exact = false;
};

// Sets up the matcher for the record's text: a text holding "@line." looks
// for the nearest line and cuts the record's pattern after "@line.".
void Start_Label_Matcher(LabelMatcher* matcher, DVI_SearchRecord* record, bool search_all);

// One anchor name found on `page` at baseline v (DVI units).
void DVI_Match_Label(LabelMatcher* matcher, int page, const std::string& name, int32_t v);

