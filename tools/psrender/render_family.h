// psrender's own operators, in a family of their own: the page operators
// its prolog builds showpage, copypage and erasepage on.
//   .outputpage  - : the page is done: handed to the page hook, then blank,
//                    and the next page gets the whole content time limit
//   .erasepage   - : the page is painted white
//   .pagesize    width height bool : the page size (points) the file asks
//                    for; true when the tool made it the page, a new blank
//                    one, with .pagedefault, .pagewidth and .pageheight
#pragma once

#include "ps/exec.h"

extern const PSOpFamily RenderFamily;

// Called by .outputpage with the page number (1 for the first).
using RenderPageHook = void (*)(int page);
void RenderFamily_SetPageHook(RenderPageHook hook);
// Called by .erasepage and after each page.
using RenderEraseHook = void (*)();
void RenderFamily_SetEraseHook(RenderEraseHook hook);
// Called by .pagesize with the size asked for; true when the page now has
// it. Without a hook the page keeps its size.
using RenderPageSizeHook = bool (*)(double width, double height);
void RenderFamily_SetPageSizeHook(RenderPageSizeHook hook);
// Pages handed out so far.
int RenderFamily_Pages();
