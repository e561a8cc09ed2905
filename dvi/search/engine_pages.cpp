/*
 * Asks the engine for further pages only when its link can continue and its buffer reports more.
 */
#include "dvi/search/engine_pages.h"

#include <algorithm>

bool More_Engine_Pages(DVI_Document* document, int count)
{
    const DVI_EngineLink* engine = document->engine;
    if (!engine || !engine->continue_to || !engine->buffer || !engine->buffer->more_pages)
        return false;
    const int before = document->page_count;
    // The argument is a 0-based page index: with 3 pages and a count of 2 it is 4.
    engine->continue_to(document, before + std::max(count, 1) - 1);
    return document->page_count > before;
}

void All_Engine_Pages(DVI_Document* document)
{
    const DVI_EngineLink* engine = document->engine;
    if (engine && engine->continue_to && engine->buffer && engine->buffer->more_pages)
        engine->continue_to(document, -1);
}
