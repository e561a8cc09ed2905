#include "ps/job_files.h"

#include "ps/stream.h"

void PS_CloseAllFiles() {
    // A stream that an open filter still uses as its source waits for a
    // later pass, so the filter's last bytes reach it before it closes.
    bool closed_one = true;
    while (closed_one) {
        closed_one = false;
        bool used_as_source[PS_FILE_SLOTS] = {};
        for (const PSStream& s : PS_FileTable)
            if (s.level >= 0 && s.source >= PS_FileTable && s.source < PS_FileTable + PS_FILE_SLOTS)
                used_as_source[PS_fileindex(s.source)] = true;
        for (int i = 0; i < PS_FILE_SLOTS; ++i) {
            if (PS_FileTable[i].level < 0 || used_as_source[i]) continue;
            PS_closefile(i);
            closed_one = true;
        }
    }
    // Streams left open form a cycle of sources, which no program can
    // build; close them in table order all the same.
    for (int i = 0; i < PS_FILE_SLOTS; ++i)
        if (PS_FileTable[i].level >= 0) PS_closefile(i);
}
