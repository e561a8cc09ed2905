/*
 * Opens, rescans, scans and draws DVI documents, keeping one record per absolute path. Opening a
 * path finds or creates its record, and a prescan or the engine's buffer fills the page tables;
 * scanning and drawing then take a page's offset from those tables and hand a fresh DVI_PageState
 * to DVI_Page. For a file the offsets hold only for the version named by the record's change
 * stamp, so the stamp is compared before pages are walked. Files are opened for each operation and
 * closed again, so a record holds no descriptor.
 */
#include "dvi/dvi_document_cache.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "dvi/dvi_message.h"
#include "dvi/dvi_reader.h"
#include "dvi/page_source_specials.h"
#include "dvi/stop_points.h"

namespace {

// Newest first.
std::vector<std::unique_ptr<DVI_Document>>& cache()
{
    // The vector owns the records through pointers, so inserting at the front moves the pointers
    // but leaves each document at its address, and pointers held elsewhere stay valid.
    static std::vector<std::unique_ptr<DVI_Document>> documents;
    return documents;
}

std::string current_folder()
{
    std::vector<char> buffer(4096);
    if (!getcwd(buffer.data(), buffer.size()))
        return ".";
    return buffer.data();
}

// The folder as the system names it (links and "." or ".." resolved), or
// the folder as given when it does not exist.
std::string canonical_folder(const std::string& folder)
{
    // Given a null buffer, realpath allocates its result with malloc, hence std::free as the
    // deleter.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(folder.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : folder;
}

// The absolute path of a document, which is also its key in the cache:
// backslashes become slashes and a relative path is joined to the current
// folder. The process's current folder is never changed: figures and
// headers named relative to the document are looked up in its folder.
std::string absolute_path(const std::string& given, bool engine)
{
    std::string path = given;
    bool star = false;
    // '*' marks the engine's document; a file path may carry it too.
    if (!path.empty() && path[0] == '*') {
        star = engine;
        path.erase(0, 1);
    }
    for (char& c : path)
        if (c == '\\')
            c = '/';
    size_t slash = path.rfind('/');
    std::string name = path;
    std::string folder;
    if (slash == std::string::npos) {
        folder = current_folder();
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        if (folder[0] != '/')
            folder = current_folder() + "/" + folder;
        // Resolving links here lets two spellings of one folder lead to the same record. The file
        // name itself is not resolved.
        folder = canonical_folder(folder);
        name = path.substr(slash + 1);
    }
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder + (star ? "*" : "") + name;
}

int open_file(std::string* path)
{
    int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::string with_extension = *path + ".dvi";
        fd = open(with_extension.c_str(), O_RDONLY | O_CLOEXEC);
        // The caller's path changes only when the second try succeeds, so the cache key names the
        // file that was really opened.
        if (fd >= 0)
            *path = with_extension;
    }
    return fd;
}

bool prescan_file(DVI_Document* document, int fd)
{
    // The colour walk needs the page count and offsets, so it comes second and is skipped when the
    // first prescan fails. It returns 1 even with damaged pages, so the first prescan alone
    // decides the result.
    return DVI_Prescan(document, fd) && DVI_Prescan_Colors(document, fd);
}

void take_engine_tables(DVI_Document* document)
{
    const DVIBUF* buffer = document->engine->buffer;
    DVI_Take_Engine_Pages(document, buffer);
    document->num = buffer->num;
    document->den = buffer->den;
    document->mag = buffer->mag;
    // A mag of 1200 gives a factor of 1.2.
    document->mag_factor = buffer->mag / 1000.0;
}

DVI_Document* find(const std::string& path)
{
    for (auto& document : cache())
        if (document->path == path)
            return document.get();
    return nullptr;
}

void render(DVI_Document* document, DVI_Source* source, int page, int32_t h_start,
            int32_t v_start, double hdiv, double vdiv, const DVI_DrawTarget* target, int max_chars,
            DVI_PageState* state)
{
    *state = DVI_PageState{};
    // The state only borrows the document, source and target, which must outlive the call to
    // DVI_Page.
    state->document = document;
    state->source = source;
    state->target = target;
    state->scan = DVI_SCAN_RENDER;
    state->page = page;
    state->max_chars = max_chars;
    state->h_start = h_start;
    state->v_start = v_start;
    state->hdiv = hdiv;
    state->vdiv = vdiv;
    state->stops = Stop_Recording_List();
    // Without a recording list neither bracket call is made; with one, Begin and End enclose
    // exactly one drawing of the page.
    if (state->stops)
        Begin_Stop_Page_Of(state->stops, document, page);
    DVI_Page(state);
    if (state->stops)
        End_Stop_Page(state->stops);
}

bool background_unsettled(const DVI_PageState& state)
{
    // All three conditions must hold: a background that was prescanned, is empty or already equals
    // the page's needs no further drawing.
    return !state.background_prescanned && !state.background.empty()
        && state.background != state.page_background;
}

}  // namespace

void DVI_Take_Engine_Pages(DVI_Document* document, const DVIBUF* buffer)
{
    // A negative count is taken as no pages, which still leaves one entry in page_offsets.
    const int pages = std::max(buffer->page_count, 0);
    document->page_count = pages;
    // The tables are built anew on each call, so nothing of an earlier, longer run remains, and
    // pages that timed out then get their full chance again.
    document->timed_out_pages.clear();
    document->page_offsets.assign(pages + 1, 0);
    document->page_count0.assign(pages, 0);
    document->color_stacks.assign(pages, {});
    document->backgrounds.assign(pages, {});
    for (int page = 0; page < pages; ++page) {
        // Each of the buffer's arrays may be null; its entries then keep the 0 or empty text
        // assigned above.
        if (buffer->page_offsets)
            document->page_offsets[page] = buffer->page_offsets[page];
        if (buffer->page_count0)
            document->page_count0[page] = buffer->page_count0[page];
        if (buffer->page_color_stacks && buffer->page_color_stacks[page])
            document->color_stacks[page] = buffer->page_color_stacks[page];
        if (buffer->page_backgrounds && buffer->page_backgrounds[page])
            document->backgrounds[page] = buffer->page_backgrounds[page];
    }
    // With 3 pages, entries 0 to 2 are page starts and entry 3 is the end of the data, so a page's
    // end can be read from the entry after it.
    document->page_offsets[pages] = buffer->total_bytes;
    // While more pages are to come, the count from the last time the end was reached is kept.
    if (!buffer->more_pages) {
        document->page_count_at_end = pages;
        document->last_page_taken = false;
    }
}

DVI_Document* Open_DVI_Document(const std::string& given, DVI_Document* current,
                                const DVI_EngineLink* engine)
{
    std::string path = absolute_path(given, engine != nullptr);
    // What the last document held back is told, and each document's
    // complaints are counted afresh.
    DVI_Message_Summary();
    DVI_Message("Open DVI file: " + path);
    int fd = -1;
    if (!engine) {
        fd = open_file(&path);
        if (fd < 0)
            return nullptr;
    }
    // The lookup has to follow open_file, which may have added ".dvi" to the path.
    DVI_Document* document = find(path);
    if (!document) {
        DVI_Message("Openning NEW document: " + path);
        auto created = std::make_unique<DVI_Document>();
        created->path = path;
        created->state = 0;
        if (engine) {
            // take_engine_tables reads through the buffer pointer, so it is checked first. No
            // descriptor is open on this path.
            if (!engine->buffer || !engine->get)
                return nullptr;
            created->engine = engine;
            created->comment = "Orvane DVI BUFFER";
            created->max_height_depth = created->max_width = 10000;
            created->max_stack_depth = 64;
            take_engine_tables(created.get());
            DVI_Message("DVIBUFFER file is opened ... " + path);
        } else if (!prescan_file(created.get(), fd)) {
            close(fd);
            return nullptr;
        }
        document = created.get();
        // Only a document that was filled successfully enters the cache; after a failed prescan
        // the new record is simply destroyed.
        cache().insert(cache().begin(), std::move(created));
    } else if (engine || DVI_Stamp_Of(fd) == document->change_stamp) {
        // An engine document gets here without a stamp check, its fd still being -1.
        if (document == current) {
            DVI_Message("Already opened document: " + path);
            document->state = 3;
        } else {
            DVI_Message("Activate Cached document: " + path);
            document->state = 2;
        }
    } else {
        DVI_Message("rescan Cached document: " + path);
        document->state = 1;
        // The record is rescanned in place, so pointers to it stay valid, and it remains in the
        // cache even when this fails.
        if (!prescan_file(document, fd)) {
            close(fd);
            return nullptr;
        }
    }
    if (fd >= 0)
        close(fd);
    return document;
}

bool DVI_Rescan_If_Changed(DVI_Document* document)
{
    if (document->engine)
        return true;
    int fd = open(document->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The prescan's result is not passed on: true says only that the file could be opened.
    // DVI_Open_Page_Source compares the stamp again before a page is walked.
    if (DVI_Stamp_Of(fd) != document->change_stamp)
        prescan_file(document, fd);
    close(fd);
    return true;
}

bool DVI_Open_Page_Source(DVI_Document* document, int page, DVI_Source* source, int* fd)
{
    *fd = -1;
    if (page < 0 || page >= document->page_count)
        return false;
    // The engine's pages need no descriptor, so *fd stays -1 and callers close it only when it is
    // 0 or more.
    if (document->engine) {
        DVI_Source_Open_Engine(source, document->engine->buffer, document->engine->get,
                               document->page_offsets[page]);
        return true;
    }
    *fd = open(document->path.c_str(), O_RDONLY | O_CLOEXEC);
    // The page offsets belong to the version of the file that was
    // scanned; another version is not walked by them.
    if (*fd < 0 || DVI_Stamp_Of(*fd) != document->change_stamp) {
        DVI_Message("ERROR: DVI file changed or vanished since it was scanned: " + document->path);
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
        return false;
    }
    // The stamp was taken from this same descriptor, so the bytes read belong to the file that was
    // compared, even if the path is replaced meanwhile.
    DVI_Source_Open_File(source, *fd, document->page_offsets[page]);
    return true;
}

int DVI_Scan_Page(DVI_Document* document, int page, int scan, const DVI_ScanHooks& hooks)
{
    DVI_Source source;
    int fd = -1;
    if (!DVI_Open_Page_Source(document, page, &source, &fd))
        return 0;
    DVI_PageState state;
    state.document = document;
    state.source = &source;
    state.hooks = hooks;
    state.scan = scan;
    state.page = page;
    state.hdiv = state.vdiv = 32000;
    bool ok = DVI_Page(&state);
    // The headers are taken over even when the walk failed, with whatever the state had gathered
    // by then.
    if (scan == DVI_SCAN_PRESCAN) {
        document->header = state.header;
        document->literal_headers = std::move(state.literal_headers);
    }
    if (fd >= 0)
        close(fd);
    return ok ? 1 : 0;
}

int Redraw_DVI_Page(DVI_Document* document, int page, int32_t h_start, int32_t v_start,
                    double hdiv, double vdiv, const DVI_DrawTarget* target, int max_chars)
{
    document->current_page = page;
    DVI_Source source;
    DVI_PageState state;
    if (document->engine) {
        DVIBUF* buffer = document->engine->buffer;
        // The engine may change its magnification after the document was opened, so it is compared
        // at each drawing.
        if (buffer->mag != document->mag) {
            document->mag = buffer->mag;
            document->mag_factor = buffer->mag / 1000.0;
        }
        if (page < 0 || page >= document->page_count)
            return 1;
        // The engine restarted since page 0's headers were read.
        if (buffer->prescan_marker < 1) {
            document->state = 1;
            DVI_Scan_Page(document, 0, DVI_SCAN_PRESCAN);
            // Once the marker is 1 or more, later drawings skip the header scan until the engine
            // sets it lower again.
            buffer->prescan_marker = buffer->page_count;
        }
        DVI_Source_Open_Engine(&source, document->engine->buffer, document->engine->get,
                               document->page_offsets[page]);
        render(document, &source, page, h_start, v_start, hdiv, vdiv, target, max_chars, &state);
        if (background_unsettled(state))
            DVI_Message("WARNING: DVIBUF background recovering is unsupported for: "
                        + state.background);
        return 1;
    }
    int fd = open(document->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        DVI_Message("ERROR: Can't open DVI-file: " + document->path);
        return 1;
    }
    // This must come before the page range test and the offset lookup, since a rewritten file may
    // have other pages at other places.
    if (DVI_Stamp_Of(fd) != document->change_stamp && !prescan_file(document, fd)) {
        close(fd);
        return 1;
    }
    if (page >= 0 && page < document->page_count) {
        // A background asked for after something was drawn is filled on a
        // second drawing, which finds it in the document's table.
        // A page drawn twice records its stop points and display items
        // once.
        StopPointList* stops = Stop_Recording_List();
        // These mark where this page's records begin. If 12 stops were there and the first pass
        // adds 5, the second pass sets the count from 17 back to 12 and records them anew.
        const int first_stop = stops ? stops->count : 0;
        const size_t first_item = stops ? stops->display.size() : 0;
        // Two passes are the limit, even if the background is still unsettled after the second.
        for (int pass = 0; pass < 2; ++pass) {
            if (stops) {
                stops->count = first_stop;
                stops->display.resize(first_item);
            }
            // The first pass has read on through the page, so each pass starts its source again at
            // the page's offset.
            DVI_Source_Open_File(&source, fd, document->page_offsets[page]);
            render(document, &source, page, h_start, v_start, hdiv, vdiv, target, max_chars,
                   &state);
            if (!background_unsettled(state))
                break;
            DVI_Message("WARNING: Redraw Page for rescanned Background: " + state.background);
        }
    }
    close(fd);
    return 1;
}

void DVI_Document_Cache_Clear()
{
    // The source specials are looked up by document pointer, so they go while the records still
    // exist. Afterwards every pointer to a cached document is invalid.
    for (const auto& document : cache())
        DVI_Forget_Page_Source_Specials(document.get());
    cache().clear();
}
