#include "tools/psrender/render_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "lokadis/lokadis.h"
#include "ps/message.h"

bool Render_FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Render_TexmfFile(const char* name, const char* folder) {
    if (const char* found = LKDearch("PS", name)) return found;
    return std::string(PELLIX_RENDER_TEXMF_DIR) + "/" + folder + "/" + name;
}

const char* Render_KernelFiles(const char* type, const char* name) {
    if (const char* found = LKDearch(type, name)) return found;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    static std::string path;
    for (const char* extension : {".vm", ""})
        if (Render_FileExists(path = std::string(PELLIX_RENDER_TEXMF_DIR) + "/VM/" + name + extension))
            return path.c_str();
    return nullptr;
}

int Render_Messages(const char* text, const char* suffix) {
    const char* t = text ? text : "";
    if (std::strcmp(t, ": ") == 0)
        std::printf("%s\n", suffix ? suffix : "");
    else if (PS_MessageKind(t) == 5 || std::strstr(t, "CRASH"))
        std::fprintf(stderr, "%s%s%s\n", PS_MessagePrefix(), t, suffix ? suffix : "");
    return 1;
}

void Render_ErasePage(pellix::gdi::DeviceContext* canvas) {
    if (!canvas) return;
    cairo_t* cr = canvas->cairo();
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    canvas->clip_changed();
}
