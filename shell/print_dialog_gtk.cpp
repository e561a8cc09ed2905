#include "shell/print_dialog_gtk.h"

#include <dlfcn.h>
#include <libintl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <wx/gtk/print.h>
#include <wx/paper.h>
#include <wx/printdlg.h>

namespace {

// GTK's own numbering of its enumerations and its page range record.
constexpr int GTK_UNIT_POINTS = 1;
constexpr int GTK_PRINT_PAGES_ALL = 0, GTK_PRINT_PAGES_CURRENT = 1, GTK_PRINT_PAGES_RANGES = 2;
struct PageRange {
    int start, end;  // from 0
};

// The few GTK calls the dialog needs beyond wxWidgets. GTK is loaded with
// the window toolkit, but the build has its library without its headers,
// so they are found by name in the running program.
struct GtkCalls {
    void (*set_n_pages)(GtkPrintOperation*, int) = nullptr;
    void (*cancel)(GtkPrintOperation*) = nullptr;
    GtkPrintSettings* (*settings_of)(GtkPrintOperation*) = nullptr;
    GtkPageSetup* (*page_setup_of)(GtkPrintContext*) = nullptr;
    double (*paper_width)(GtkPageSetup*, int unit) = nullptr;
    double (*paper_height)(GtkPageSetup*, int unit) = nullptr;
    int (*print_pages)(GtkPrintSettings*) = nullptr;
    PageRange* (*page_ranges)(GtkPrintSettings*, int* count) = nullptr;
    void (*free)(void*) = nullptr;
    unsigned long (*connect)(void* instance, const char* signal, void (*handler)(), void* data, void* destroy,
                             int flags) = nullptr;
    void (*disconnect)(void* instance, unsigned long id) = nullptr;
    const char* (*printer_of)(GtkPrintSettings*) = nullptr;
    const char* (*setting)(GtkPrintSettings*, const char* key) = nullptr;
    char* (*filename_from_uri)(const char* uri, char** hostname, void** error) = nullptr;
};

template <class F>
bool find(const char* name, F* function, std::string* missing) {
    *function = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    if (!*function) *missing = name;
    return *function != nullptr;
}

const GtkCalls* gtk_calls(std::string* missing) {
    static GtkCalls calls;
    static std::string not_found;
    static const bool found =
        find("gtk_print_operation_set_n_pages", &calls.set_n_pages, &not_found) &&
        find("gtk_print_operation_cancel", &calls.cancel, &not_found) &&
        find("gtk_print_operation_get_print_settings", &calls.settings_of, &not_found) &&
        find("gtk_print_context_get_page_setup", &calls.page_setup_of, &not_found) &&
        find("gtk_page_setup_get_paper_width", &calls.paper_width, &not_found) &&
        find("gtk_page_setup_get_paper_height", &calls.paper_height, &not_found) &&
        find("gtk_print_settings_get_print_pages", &calls.print_pages, &not_found) &&
        find("gtk_print_settings_get_page_ranges", &calls.page_ranges, &not_found) &&
        find("g_free", &calls.free, &not_found) && find("g_signal_connect_data", &calls.connect, &not_found) &&
        find("g_signal_handler_disconnect", &calls.disconnect, &not_found) &&
        find("gtk_print_settings_get_printer", &calls.printer_of, &not_found) &&
        find("gtk_print_settings_get", &calls.setting, &not_found) &&
        find("g_filename_from_uri", &calls.filename_from_uri, &not_found);
    *missing = not_found;
    return found ? &calls : nullptr;
}

// What the operation's first step after the dialog found.
struct Accepted {
    const GtkCalls* gtk = nullptr;
    wxGtkPrintNativeData* native = nullptr;
    bool accepted = false;
    bool previewing = false;
    PrintDialogAnswer answer;
};

// "preview": the dialog's Preview button. GTK would draw the pages for its
// viewer from here, but the pages are drawn only once the dialog has
// answered: the operation ends at "begin-print" with nothing chosen.
int on_preview(GtkPrintOperation*, void*, GtkPrintContext*, void*, void* data) {
    static_cast<Accepted*>(data)->previewing = true;
    return 0;  // GTK goes on to "begin-print"
}

// GTK's file printer is named so in GTK's own language.
void file_printer(const GtkCalls& gtk, GtkPrintSettings* settings, PrintDialogAnswer* answer) {
    const char* printer = gtk.printer_of(settings);
    answer->to_file = printer && std::strcmp(printer, dgettext("gtk30", "Print to File")) == 0;
    if (!answer->to_file) return;
    const char* uri = gtk.setting(settings, "output-uri");
    const char* format = gtk.setting(settings, "output-file-format");
    char* path = uri ? gtk.filename_from_uri(uri, nullptr, nullptr) : nullptr;
    answer->file = path ? path : "";
    answer->file_format = format ? format : "pdf";
    gtk.free(path);
}

// "begin-print": the user accepted. Takes the settings and the page setup
// chosen, then stops the operation before it prints anything.
void on_begin_print(GtkPrintOperation* operation, GtkPrintContext* context, void* data) {
    auto* taken = static_cast<Accepted*>(data);
    const GtkCalls& gtk = *taken->gtk;
    if (taken->previewing) {
        gtk.cancel(operation);
        return;
    }
    GtkPrintSettings* settings = gtk.settings_of(operation);
    taken->native->SetPrintConfig(settings);  // wxWidgets keeps a copy
    GtkPageSetup* setup = gtk.page_setup_of(context);
    PrintDialogAnswer& answer = taken->answer;
    answer.paper_width_pt = gtk.paper_width(setup, GTK_UNIT_POINTS);
    answer.paper_height_pt = gtk.paper_height(setup, GTK_UNIT_POINTS);
    answer.all_pages = true;
    if (gtk.print_pages(settings) == GTK_PRINT_PAGES_RANGES) {
        // One range of pages is printed: the first the user wrote.
        int count = 0;
        PageRange* ranges = gtk.page_ranges(settings, &count);
        if (ranges && count > 0) {
            answer.all_pages = false;
            answer.from_page = ranges[0].start + 1;
            answer.to_page = std::max(ranges[0].start, ranges[0].end) + 1;
        }
        gtk.free(ranges);
    }
    file_printer(gtk, settings, &answer);
    taken->accepted = true;
    gtk.cancel(operation);
}

}  // namespace

bool PrintDialog_Ask(wxWindow* parent, wxPrintDialogData* data, int page_count, PrintDialogAnswer* answer,
                     std::string* error) {
    std::string missing;
    const GtkCalls* gtk = gtk_calls(&missing);
    if (!gtk) {
        *error = "The desktop's printing lacks " + missing;
        return false;
    }
    wxPrintDialog dialog(parent, data);
    wxPrintDialogData& shown = dialog.GetPrintDialogData();
    Accepted taken;
    taken.gtk = gtk;
    taken.native = dynamic_cast<wxGtkPrintNativeData*>(shown.GetPrintData().GetNativeData());
    GtkPrintOperation* operation = taken.native ? taken.native->GetPrintJob() : nullptr;
    if (!operation) {
        *error = "The desktop's print dialog is not GTK's";
        return false;
    }
    // The page count lets the dialog check the pages typed in it.
    gtk->set_n_pages(operation, std::max(1, page_count));
    const unsigned long handlers[] = {
        gtk->connect(operation, "begin-print", reinterpret_cast<void (*)()>(on_begin_print), &taken, nullptr, 0),
        gtk->connect(operation, "preview", reinterpret_cast<void (*)()>(on_preview), &taken, nullptr, 0)};
    dialog.ShowModal();  // says Cancel either way: the operation was stopped
    for (unsigned long handler : handlers) gtk->disconnect(operation, handler);
    if (!taken.accepted) return false;
    wxPrintData& print = shown.GetPrintData();
    print.ConvertFromNative();
    // wxWidgets reads a paper of its own size back in tenths of millimetres
    // where it writes millimetres; the size GTK measured is set instead.
    PrintDialog_SetPaper(&print, taken.answer.paper_width_pt, taken.answer.paper_height_pt);
    *data = shown;
    *answer = taken.answer;
    return true;
}

void PrintDialog_SetPaper(wxPrintData* data, double width_pt, double height_pt) {
    data->SetOrientation(width_pt > height_pt ? wxLANDSCAPE : wxPORTRAIT);
    data->SetOrientationReversed(false);
    // Named papers are listed upright.
    const double narrow_mm = std::min(width_pt, height_pt) * 25.4 / 72;
    const double long_mm = std::max(width_pt, height_pt) * 25.4 / 72;
    for (size_t i = 0; i < wxThePrintPaperDatabase->GetCount(); ++i) {
        const wxPrintPaperType* type = wxThePrintPaperDatabase->Item(i);
        const wxSize tenths = type->GetSize();
        if (std::fabs(tenths.x / 10.0 - narrow_mm) < 1 && std::fabs(tenths.y / 10.0 - long_mm) < 1) {
            data->SetPaperId(type->GetId());
            return;
        }
    }
    data->SetPaperId(wxPAPER_NONE);
    data->SetPaperSize(wxSize(static_cast<int>(std::lround(narrow_mm)), static_cast<int>(std::lround(long_mm))));
}
