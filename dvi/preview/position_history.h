// The preview's position history: where the user was before a jump, an
// opened document or a followed link, so "popdviposition" goes back.
#pragma once

struct DVI_Document;

struct DVI_State {
    DVI_Document* document;
    int first_page;
    float zoom;
    int scroll_x, scroll_y;
    int page_width, page_height;
    int slide_width, slide_height;
};

constexpr int DVI_HISTORY_SIZE = 128;

// Appends the current position when a document is open; the oldest entry
// goes when the history is full.
void Push_DVIState();
// Takes the newest entry; with restore its position becomes current (a
// document other than the current one is opened again with its outline).
// An empty history is only reported.
void Pop_DVIState(int restore);
int DVI_History_Count();
void DVI_History_Clear();
