// The end of this process's use of the library, without the end of the
// process: everything a newly loaded library would not know is dropped.
#include "lokadis/attachment.h"
#include "lokadis/lokadis.h"
#include "lokadis/on_demand_make.h"
#include "lokadis/process_settings.h"
#include "lokadis/search_modes.h"
#include "lokadis/suite_program.h"

using namespace lokadis;

extern "C" LKD_API void LKDDetach(void) {
    detach_store();
    reset_process_settings();
    reset_search_modes();
    forget_failed_makes();
    forget_suite_programs();
    LKDSetDownloadConfirmer(nullptr);
    LKDSetSetupCallbacks(nullptr, nullptr);
}
