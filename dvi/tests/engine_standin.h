// An in-memory stand-in for the TeX engine's DVI buffer: the bytes of a
// DVI file's preamble and pages, handed out in short runs so that every
// reader meets run boundaries, with the page tables and font facts the
// engine keeps beside them.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/dvibuf.h"

struct EngineStandIn {
    DVIBUF buffer{};  // first member: the entry points get its address
    std::vector<unsigned char> bytes;
    int run_length = 7;
    std::vector<int32_t> offsets;
    std::vector<int32_t> count0;
    std::vector<std::string> color_stack_text;
    std::vector<std::string> background_text;
    std::vector<char*> color_stacks;
    std::vector<char*> backgrounds;
    std::map<int, TeXFontInfo> fonts;
    DVI_EngineLink link;

    static EngineStandIn* current;

    static int get(DVIBUF* buffer, int32_t offset, const uint8_t** start)
    {
        auto* self = reinterpret_cast<EngineStandIn*>(buffer);
        if (offset < 0 || offset >= static_cast<int32_t>(self->bytes.size()))
            return 0;
        *start = self->bytes.data() + offset;
        return std::min<int>(self->run_length, static_cast<int>(self->bytes.size()) - offset);
    }
    static int font_info(int32_t number, TeXFontInfo* info)
    {
        auto it = current->fonts.find(number);
        if (it == current->fonts.end())
            return 0;
        *info = it->second;
        return 1;
    }

    void add_font(int number, const std::string& name, uint32_t checksum, int32_t scale,
                  int32_t design)
    {
        TeXFontInfo info{};
        info.checksum = checksum;
        info.scale = scale;
        info.design_size = design;
        std::strncpy(info.name, name.c_str(), sizeof info.name - 1);
        fonts[number] = info;
    }

    // Makes the DVIBUF fields describe the current contents.
    void publish(uint32_t num, uint32_t den, int32_t mag)
    {
        current = this;
        buffer.total_bytes = static_cast<int32_t>(bytes.size());
        buffer.page_count = static_cast<int32_t>(offsets.size());
        buffer.page_offsets = offsets.data();
        buffer.page_count0 = count0.data();
        buffer.num = num;
        buffer.den = den;
        buffer.mag = mag;
        color_stacks.clear();
        for (auto& s : color_stack_text)
            color_stacks.push_back(s.empty() ? nullptr : s.data());
        backgrounds.clear();
        for (auto& s : background_text)
            backgrounds.push_back(s.empty() ? nullptr : s.data());
        buffer.page_color_stacks = color_stacks.empty() ? nullptr : color_stacks.data();
        buffer.page_backgrounds = backgrounds.empty() ? nullptr : backgrounds.data();
        link.buffer = &buffer;
        link.get = get;
        link.font_info = font_info;
    }
};

inline EngineStandIn* EngineStandIn::current = nullptr;
