// psvmc [--plain] SOURCE.ps OUTPUT.vm [NAME]: compiles a PostScript
// program into a VM file, enciphered with the key of NAME (by default the
// output's file name without extension: the name the kernel loads it
// under). The token form is written unless --plain is given, for files
// that are loaded without a token header.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/durable_write.h"
#include "platform/failure_cause.h"
#include "platform/program_help.h"
#include "ps/vmload.h"
#include "vm_compiler.h"

namespace {

const pellix::platform::ProgramHelp kHelp = {
    "psvmc",
    "[--plain] SOURCE.ps OUTPUT.vm [NAME]",
    "Compiles a PostScript program into a VM file, enciphered with the key of NAME (by default the\n"
    "output's file name without extension).",
    "  --plain    writes the plain form, for files loaded without a token header\n",
    "  0  the VM file was written\n"
    "  1  the source cannot be read or compiled, or the output cannot be written\n"
    "  2  a wrong command line\n",
};

int usage() {
    return pellix::platform::refuse_command_line(kHelp);
}

std::string base_name(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp))
        return *answered;
    int at = 1;
    bool token_mode = true;
    if (at < argc && std::string(argv[at]) == "--plain") {
        token_mode = false;
        ++at;
    }
    if (argc - at < 2 || argc - at > 3) return usage();
    std::string source = argv[at], output = argv[at + 1];
    std::string name = argc - at == 3 ? argv[at + 2] : base_name(output);

    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "psvmc: cannot read %s\n", source.c_str());
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned char key[16];
    VM_KeyForName(name.c_str(), key);
    psvmc::Compiled compiled = psvmc::compile(text, token_mode, VM_IdeaKey(key));
    if (!compiled.error.empty()) {
        std::fprintf(stderr, "psvmc: %s: %s\n", source.c_str(), compiled.error.c_str());
        return 1;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(compiled.bytes.data()), compiled.bytes.size());
    if (!pellix::platform::durable_write_file(output, bytes, pellix::platform::target_file_mode(output), ".psvmc-")) {
        std::fprintf(stderr, "psvmc: cannot write %s: %s\n", output.c_str(), pellix::platform::failure_cause(errno).c_str());
        return 1;
    }
    return 0;
}
