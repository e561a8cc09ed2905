// The viewer's DVI view family: the preview's operators on a DVI file from
// disk. Those that need the editor or the writers' hyperlinks are refused
// ("unregistered"): atomicregion, misspelledregion, dvi.hyperlink,
// dvi.export and with.dvi.catcodes.
#pragma once

#include <cstdint>

#include "ps/exec.h"

PSOpFamily SevokDVIView_Family();
int32_t SevokDVIView_Dispatch(int index, PSExecFrame* frame, PSObject* op);
