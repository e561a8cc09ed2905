// psrender's own operators, in a family of their own: the page operators
// its prolog builds showpage, copypage and erasepage on.
//   .outputpage  - : the page is done: handed to the page hook, then blank,
//                    and the next page gets the whole content time limit
//   .erasepage   - : the page is painted white
#pragma once

#include "ps/exec.h"

extern const PSOpFamily RenderFamily;

// Called by .outputpage with the page number (1 for the first).
using RenderPageHook = void (*)(int page);
void RenderFamily_SetPageHook(RenderPageHook hook);
// Called by .erasepage and after each page.
using RenderEraseHook = void (*)();
void RenderFamily_SetEraseHook(RenderEraseHook hook);
// Pages handed out so far.
int RenderFamily_Pages();
