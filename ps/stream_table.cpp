#include "ps/stream.h"

#include <cstring>

PSStream PS_FileTable[PS_FILE_SLOTS + 1];

void PS_InitFileTable() {
    for (PSStream& s : PS_FileTable) {
        unsigned char* buffer = s.start;
        int16_t generation = s.generation;
        std::memset(&s, 0, sizeof s);
        s.level = -1;
        s.flags = PS_STREAM_NOREAD | PS_STREAM_NOWRITE;
        s.generation = generation;
        s.start = s.cur = s.end = buffer;
    }
}

int PS_FileSaveLevel(int index) {
    if (index < 0 || index >= PS_FILE_SLOTS) return -1;
    return PS_FileTable[index].level;
}
