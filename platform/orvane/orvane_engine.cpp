/*
 * Typesets a TeX job in a child process and presents the resulting DVI pages through the DVIBUF.
 * Engine_Start sets up a mirror folder and runs the child there. Engine_Rerun repeats the run for
 * the started job, and Engine_Continue only uncovers more pages of the image already made. The
 * input callbacks' text goes into the mirror before a run, and inputs discovered during it can
 * cause another round. The DVIBUF borrows its arrays from the engine's image, so code that
 * replaces the image must end in Engine_Publish.
 */
#include "platform/orvane/orvane_engine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/orvane/orvane_recorder.h"

namespace orvane {

namespace {

// A run that finds document inputs the callbacks serve only after TeX
// asked for them, or whose cross-references changed, typesets again;
// this bounds the rounds.
constexpr int MAX_ROUNDS = 3;

// A file that can't be opened reads as an empty string, the same as an empty file. Binary mode
// keeps the bytes exact for comparing and for passing on.
std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string current_folder()
{
    std::vector<char> path(4096);
    return getcwd(path.data(), path.size()) ? std::string(path.data()) : std::string(".");
}

// The main file and every input served before: the callbacks give their
// present text (the editor's buffers, edits included).
void serve_known_inputs(Engine& engine)
{
    if (!engine.input_redirect)
        return;
    const std::string& file = engine.job.file;
    bool served = engine.mirror.serve(file, engine.input) || engine.mirror.is_served(file);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string base = file.substr(file.find_last_of('/') + 1);
    // Only the last path component is checked for a dot: "v1.2/paper" still gets its second try as
    // "v1.2/paper.tex".
    if (!served && base.find('.') == std::string::npos)
        engine.mirror.serve(file + ".tex", engine.input);
    for (const auto& name : engine.mirror.served_names())
        engine.mirror.serve(name, engine.input);
}

// Inputs TeX found on disk for which the callbacks have other text.
bool serve_new_inputs(Engine& engine, const std::vector<std::string>& inputs)
{
    if (!engine.input_redirect)
        return false;
    bool changed = false;
    for (const auto& name : inputs) {
        if (engine.mirror.is_served(name) || engine.mirror.was_declined(name))
            continue;
        // The round just finished read the copy on disk, so serving identical text is no reason to
        // typeset again. With no copy on disk, any non-empty text counts as changed.
        if (engine.mirror.serve(name, engine.input) &&
            read_text(engine.mirror.folder() + "/" + name) != read_text(engine.source_folder + "/" + name))
            changed = true;
    }
    return changed;
}

int pause_of(ChildEnd end)
{
    switch (end) {
    case ChildEnd::Finished: return ORVANE_FINISHED;
    case ChildEnd::Interrupted:
    case ChildEnd::TimedOut: return ORVANE_INTERRUPTED;
    case ChildEnd::Stopped: return ORVANE_STOPPED;
    case ChildEnd::NotStarted: break;
    }
    return ORVANE_FAILED;
}

void tell_terminal(Engine& engine, const std::string& text)
{
    engine.last_error = text;
    engine.outputs.write_terminal("! Orvane: " + text + "\n", engine.output);
}

// One run of the child (with its extra rounds); the new pages go into
// `image`. Returns the pause condition of the run.
int typeset(Engine& engine, DviImage* image, int time_limit_ms)
{
    const std::string& folder = engine.mirror.folder();
    // "." comes before the source folder, so a mirrored file wins over its copy on disk. The empty
    // entry after the last colon stands for TeX's default search path, where the standard classes
    // and packages are found.
    std::vector<std::string> env = {"TEXINPUTS=.:" + engine.source_folder + ":",
                                    // Whole lines: errors are read from the terminal.
                                    "max_print_line=100000", "error_line=254", "half_error_line=238"};
    serve_known_inputs(engine);
    ChildResult result;
    RecordedFiles recorded;
    for (int round = 0; round < MAX_ROUNDS; ++round) {
        engine.control.interrupt = false;
        engine.state = ORVANE_RUNNING;
        result = Run_Child(Engine_Command(engine.job), folder, env, &engine.control, time_limit_ms);
        engine.state = ORVANE_IDLE;
        recorded = Read_Recorder_File(folder + "/" + Job_Name(engine.job.file) + ".fls", folder,
                                      engine.source_folder);
        // A run that was cut short gets no further round, but its output and recorded files are
        // still used below.
        if (result.end != ChildEnd::Finished)
            break;
        std::vector<std::string> wanted = recorded.document_inputs;
        // The recorder file lists files TeX opened; those it looked for in vain have to come from
        // its terminal output.
        for (const auto& name : Missing_Inputs(result.output))
            wanted.push_back(name);
        bool new_inputs = serve_new_inputs(engine, wanted);
        if (!new_inputs && !Asks_For_Rerun(result.output))
            break;
    }
    // Returning here leaves `image`, document_inputs and last_run_complete untouched.
    if (result.end == ChildEnd::NotStarted) {
        tell_terminal(engine, "can't start the TeX engine: " + result.output);
        return ORVANE_FAILED;
    }
    bool complete = result.end == ChildEnd::Finished;
    engine.last_run_complete = complete;
    engine.document_inputs = recorded.document_inputs;
    // Only the last round is reported: each round overwrote the result of the one before.
    engine.outputs.rollback_terminal(engine.output);
    engine.banner = result.output.substr(0, result.output.find('\n'));
    engine.last_error = engine.outputs.write_terminal(result.output, engine.output);
    // The job's name is the fallback; a .dvi the recorder lists replaces it. Neither that file nor
    // the .fls goes to the output callbacks.
    std::string dvi_name = Job_Name(engine.job.file) + ".dvi";
    for (const auto& name : recorded.outputs) {
        if (ends_with(name, ".dvi"))
            dvi_name = name;
        else if (!ends_with(name, ".fls"))
            engine.outputs.write_file(name, read_text(folder + "/" + name), complete, engine.output);
    }
    std::string error;
    // An empty image replaces whatever a failed read left behind. The returned condition still
    // depends only on how the child ended.
    if (!Read_Dvi_Image(folder + "/" + dvi_name, image, &error))
        *image = DviImage{};
    return pause_of(result.end);
}

int show_pages(Engine& engine, int goal, int condition)
{
    int total = engine.image.page_count();
    // A positive goal never hides pages already shown: of 10 pages with 4 visible, goal 2 keeps 4,
    // goal 7 shows 7 and goal 20 shows 10.
    engine.visible = goal <= 0 ? total : std::clamp(std::max(engine.visible, goal), 0, total);
    Engine_Publish(engine);
    // Only a finished run is reported as a page goal; an interrupted or failed one keeps its own
    // condition, even with pages left to show.
    if (condition == ORVANE_FINISHED && engine.visible < total)
        return ORVANE_PAGE_GOAL;
    return condition;
}

}  // namespace

Engine& The_Engine()
{
    static Engine engine;
    return engine;
}

void Engine_Report(const std::string& text)
{
    std::fprintf(stderr, "Orvane: %s\n", text.c_str());
}

void Engine_Publish(Engine& engine)
{
    const DviImage& image = engine.image;
    DVIBUF& buffer = engine.buffer;
    int visible = engine.visible;
    buffer.page_count = visible;
    buffer.page_offsets = const_cast<int32_t*>(image.offsets.data());
    buffer.page_count0 = const_cast<int32_t*>(image.count0.data());
    // The bytes end with the last visible page. With none visible they stop where the first page
    // starts, and an image without pages counts whole.
    buffer.total_bytes = visible > 0 ? image.page_end(visible - 1)
                                     : (image.page_count() > 0 ? image.offsets[0]
                                                               : static_cast<int32_t>(image.bytes.size()));
    buffer.more_pages = visible < image.page_count() ? 1 : 0;
    buffer.num = image.num;
    buffer.den = image.den;
    buffer.mag = image.mag;
    // One more than the highest font number, not the number of fonts: fonts 0, 3 and 7 give 8.
    buffer.font_count = image.fonts.empty() ? 0 : image.fonts.rbegin()->first + 1;
    // The pointer arrays live in the engine because the DVIBUF keeps pointing at them after this
    // call. An empty text becomes a null entry, and no texts at all a null array.
    auto pointers = [](std::vector<std::string>& texts, std::vector<char*>* out) {
        out->clear();
        for (auto& text : texts)
            out->push_back(text.empty() ? nullptr : text.data());
        return out->empty() ? nullptr : out->data();
    };
    buffer.page_color_stacks = pointers(engine.image.color_stacks, &engine.color_stacks);
    buffer.page_backgrounds = pointers(engine.image.backgrounds, &engine.backgrounds);
    // Called last, when every field above is set. Engine_Stop publishes too, so a start first
    // announces 0 pages.
    if (engine.pages_ready)
        engine.pages_ready(visible);
}

void Engine_Stop(Engine& engine)
{
    engine.mirror.reset();
    engine.started = false;
    engine.image = DviImage{};
    engine.visible = 0;
    engine.document_inputs.clear();
    engine.last_run_complete = false;
    engine.buffer.prescan_marker = 0;
    engine.state = ORVANE_IDLE;
    Engine_Publish(engine);
}

int Engine_Start(Engine& engine, const JobSpec& job, const TeXPauseRequest* request)
{
    // The callbacks survive the stop, so the errors below still reach the terminal. `started`
    // stays false on those early returns, which makes Engine_Continue and Engine_Rerun refuse.
    Engine_Stop(engine);
    engine.job = job;
    if (!File_Name_TeX_Can_Read(job.file)) {
        tell_terminal(engine, "TeX can't read the file name '" + job.file + "'");
        return ORVANE_FAILED;
    }
    std::string error;
    if (!engine.mirror.create(&error)) {
        tell_terminal(engine, error);
        return ORVANE_FAILED;
    }
    // "/work/doc/a.tex" gives "/work/doc"; a relative "sub/a.tex" gives the current folder, not
    // "sub".
    engine.source_folder = job.file[0] == '/' ? job.file.substr(0, job.file.find_last_of('/'))
                                              : current_folder();
    // Set before the run, so a job whose first run fails can still be typeset again by
    // Engine_Rerun.
    engine.started = true;
    int condition = typeset(engine, &engine.image, request ? request->time_goal : 0);
    if (condition == ORVANE_STOPPED) {
        Engine_Stop(engine);
        return condition;
    }
    return show_pages(engine, request ? request->page_goal : 0, condition);
}

int Engine_Continue(Engine& engine, const TeXPauseRequest* request)
{
    if (!engine.started)
        return ORVANE_FAILED;
    // A run that was cut short is not taken up again here: a document
    // that never ends would hang every call. An edit or a restart runs it.
    int condition = engine.last_run_complete ? ORVANE_FINISHED : ORVANE_INTERRUPTED;
    return show_pages(engine, request ? request->page_goal : 0, condition);
}

int Engine_Rerun(Engine& engine, bool keep_unchanged_pages)
{
    if (!engine.started)
        return ORVANE_FAILED;
    // A separate image keeps the old pages in place while the child runs, both for the DVIBUF that
    // points into them and for the comparison below.
    DviImage image;
    int condition = typeset(engine, &image, 0);
    if (condition == ORVANE_STOPPED) {
        Engine_Stop(engine);
        return condition;
    }
    int unchanged = 0;
    if (keep_unchanged_pages)
        while (unchanged < engine.visible && image.same_page(engine.image, unchanged))
            ++unchanged;
    // The old image goes away here, so the comparison has to come first, and the DVIBUF's pointers
    // are stale until Engine_Publish.
    engine.image = std::move(image);
    if (unchanged == 0)
        engine.buffer.prescan_marker = 0;
    engine.visible = keep_unchanged_pages ? unchanged : engine.image.page_count();
    Engine_Publish(engine);
    if (condition == ORVANE_FINISHED && engine.visible < engine.image.page_count())
        return ORVANE_PAGE_GOAL;
    return condition;
}

}  // namespace orvane
