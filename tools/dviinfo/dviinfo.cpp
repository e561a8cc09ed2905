// dviinfo FILE: the page index and the postamble's fonts of a DVI file,
// one fact per line, in a form a test can compare with dvitype:
//   pages N
//   page K bop OFFSET count C0 C1 ... C9
//   font NUM NAME checksum CS scale S design D
// A file the reader refuses gives the reader's message and exit code 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "dvi/dvi_message.h"
#include "dvi/dvi_opcodes.h"
#include "dvi/dvi_reader.h"
#include "platform/program_help.h"
#include "platform/message_text.h"

using pellix::platform::escape_control_bytes;

namespace {

void collect(const std::string& text, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

void print_page(DVI_Source* source, int fd, int page, int64_t offset)
{
    DVI_Source_Open_File(source, fd, offset);
    int opcode = DVI_Get_Byte(source);
    std::printf("page %d bop %lld count", page + 1, static_cast<long long>(offset));
    // A compact bop carries \count0 only.
    int counts = opcode == DVI_BOP ? 10 : 1;
    for (int i = 0; i < 10; ++i)
        std::printf(" %d", i < counts ? DVI_Get_Signed(source, 4) : 0);
    std::printf("\n");
}

const pellix::platform::ProgramHelp kHelp = {
    "dviinfo",
    "FILE",
    "Prints the page index and the postamble's fonts of a DVI file, one fact a line.",
    "",
    "  0  the file was read\n"
    "  1  the file cannot be opened or is not a DVI file the reader accepts\n"
    "  2  a wrong command line\n",
};

}  // namespace

int main(int argc, char** argv)
{
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp))
        return *answered;
    if (argc != 2)
        return pellix::platform::refuse_command_line(kHelp);
    int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "dviinfo: cannot read %s: %s\n", escape_control_bytes(argv[1]).c_str(), std::strerror(errno));
        return 1;
    }
    std::vector<std::string> messages;
    DVI_Set_Message_Sink(collect, &messages);
    DVI_Document document;
    document.path = argv[1];
    if (!DVI_Prescan(&document, fd)) {
        for (const std::string& text : messages)
            if (text.starts_with("ERROR"))
                std::fprintf(stderr, "%s\n", escape_control_bytes(text).c_str());
        close(fd);
        return 1;
    }
    std::printf("pages %d\n", document.page_count);
    DVI_Source source;
    for (int page = 0; page < document.page_count; ++page)
        print_page(&source, fd, page, document.page_offsets[page]);
    // The postamble lists its definitions in file order; the document keeps
    // the newest first.
    for (auto it = document.font_defs.rbegin(); it != document.font_defs.rend(); ++it)
        std::printf("font %d %s checksum %u scale %d design %d\n", it->number, it->name.c_str(),
                    it->checksum, it->scale, it->design_size);
    close(fd);
    return 0;
}
