/*
 * Works GTK's print and page set-up dialogs from inside the program that shows them. Each call
 * first looks through GTK's toplevel windows for a visible one of the dialog's type, so no handle
 * is kept between calls and a closed dialog is simply not found. Choices are written into the
 * dialog as settings or page set-ups, and a button press is sent as the dialog's response. The
 * queries return false when no dialog shows, while the actions fail the test.
 */
#include "shell/tests/gtk_print_dialog_hand.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace pellix::testing {

namespace {

// GTK's own enum values, repeated here because its headers are not included; they must match the
// library's.
constexpr int GTK_RESPONSE_OK = -5, GTK_RESPONSE_CANCEL = -6, GTK_RESPONSE_APPLY = -10;
constexpr int GTK_PAGE_ORIENTATION_PORTRAIT = 0, GTK_PAGE_ORIENTATION_LANDSCAPE = 1;

// Must keep the field order of GLib's GList, since the list GTK returns is read through it.
struct GList {
    void* data;
    GList* next;
    GList* prev;
};

template <class F>
F gtk(const char* name) {
    void* found = dlsym(RTLD_DEFAULT, name);
    if (!found) ADD_FAILURE() << "GTK has no " << name;
    return reinterpret_cast<F>(found);
}

// Declares a local function pointer with the GTK function's own name, so the calls below read like
// plain GTK. Being static, it is looked up once per enclosing function. The signature is not
// checked against GTK: gboolean and enums are written as int, GType as unsigned long, objects as
// void*.
#define GTK_CALL(result, name, ...) static const auto name = gtk<result (*)(__VA_ARGS__)>(#name)

// The window of this GTK type on the screen, or nullptr.
void* shown_window(unsigned long type) {
    GTK_CALL(GList*, gtk_window_list_toplevels, void);
    GTK_CALL(void, g_list_free, GList*);
    GTK_CALL(int, g_type_check_instance_is_a, void*, unsigned long);
    GTK_CALL(int, gtk_widget_get_visible, void*);
    GList* windows = gtk_window_list_toplevels();
    void* shown = nullptr;
    // A hidden dialog stays among the toplevels until it is destroyed, hence the test for
    // visibility. With several matches the last in the list wins.
    for (GList* at = windows; at; at = at->next)
        if (g_type_check_instance_is_a(at->data, type) && gtk_widget_get_visible(at->data)) shown = at->data;
    // Frees the list's links only; the windows still belong to GTK.
    g_list_free(windows);
    return shown;
}

void* shown_dialog() {
    GTK_CALL(unsigned long, gtk_print_unix_dialog_get_type, void);
    return shown_window(gtk_print_unix_dialog_get_type());
}

void* shown_page_setup_dialog() {
    GTK_CALL(unsigned long, gtk_page_setup_unix_dialog_get_type, void);
    return shown_window(gtk_page_setup_unix_dialog_get_type());
}

// A page set-up of GTK's paper of this name.
void* page_setup(const std::string& name, bool landscape) {
    GTK_CALL(void*, gtk_page_setup_new, void);
    GTK_CALL(void*, gtk_paper_size_new, const char*);
    GTK_CALL(void, gtk_paper_size_free, void*);
    GTK_CALL(void, gtk_page_setup_set_paper_size_and_default_margins, void*, void*);
    GTK_CALL(void, gtk_page_setup_set_orientation, void*, int);
    void* setup = gtk_page_setup_new();
    void* paper = gtk_paper_size_new(name.c_str());
    gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
    gtk_page_setup_set_orientation(setup, landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
    // The set-up holds its own copy of the paper size. The set-up itself goes to the caller, who
    // must unref it.
    gtk_paper_size_free(paper);
    return setup;
}

}  // namespace

bool Gtk_Print_Dialog_Shows(Shown_Paper* paper) {
    GTK_CALL(void*, gtk_print_unix_dialog_get_page_setup, void*);
    GTK_CALL(void*, gtk_page_setup_get_paper_size, void*);
    GTK_CALL(const char*, gtk_paper_size_get_name, void*);
    GTK_CALL(int, gtk_page_setup_get_orientation, void*);
    void* dialog = shown_dialog();
    if (!dialog) return false;
    // Borrowed from the dialog, so it is not unreferenced here; *paper is left untouched when no
    // dialog shows.
    void* setup = gtk_print_unix_dialog_get_page_setup(dialog);
    paper->name = gtk_paper_size_get_name(gtk_page_setup_get_paper_size(setup));
    paper->landscape = gtk_page_setup_get_orientation(setup) == GTK_PAGE_ORIENTATION_LANDSCAPE;
    return true;
}

bool Gtk_Print_Dialog_Has_Printer(const std::string& name) {
    GTK_CALL(void*, gtk_print_unix_dialog_get_selected_printer, void*);
    GTK_CALL(const char*, gtk_printer_get_name, void*);
    void* dialog = shown_dialog();
    void* printer = dialog ? gtk_print_unix_dialog_get_selected_printer(dialog) : nullptr;
    // False too while a printer of another name is selected, so a test can poll this until the
    // wanted one is.
    return printer && name == gtk_printer_get_name(printer);
}

void Gtk_Print_Dialog_Choose_Printer(const std::string& name, const std::string& output_file) {
    GTK_CALL(void*, gtk_print_unix_dialog_get_settings, void*);
    GTK_CALL(void, gtk_print_unix_dialog_set_settings, void*, void*);
    GTK_CALL(void, gtk_print_settings_set_printer, void*, const char*);
    GTK_CALL(void, gtk_print_settings_set, void*, const char*, const char*);
    GTK_CALL(void, g_object_unref, void*);
    void* dialog = shown_dialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog's settings as they stand, with the printer and the file.
    void* settings = gtk_print_unix_dialog_get_settings(dialog);
    gtk_print_settings_set_printer(settings, name.c_str());
    gtk_print_settings_set(settings, "output-uri", ("file://" + output_file).c_str());
    gtk_print_settings_set(settings, "output-file-format", "pdf");
    gtk_print_unix_dialog_set_settings(dialog, settings);
    g_object_unref(settings);
}

void Gtk_Print_Dialog_Choose_Paper(const std::string& name, bool landscape) {
    GTK_CALL(void, gtk_print_unix_dialog_set_page_setup, void*, void*);
    GTK_CALL(void, g_object_unref, void*);
    void* dialog = shown_dialog();
    ASSERT_NE(dialog, nullptr);
    void* setup = page_setup(name, landscape);
    gtk_print_unix_dialog_set_page_setup(dialog, setup);
    // Drops the reference page_setup handed over; the dialog keeps its own.
    g_object_unref(setup);
}

void Gtk_Print_Dialog_Print() {
    GTK_CALL(void, gtk_dialog_response, void*, int);
    void* dialog = shown_dialog();
    ASSERT_NE(dialog, nullptr);
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
}

void Gtk_Print_Dialog_Cancel() {
    GTK_CALL(void, gtk_dialog_response, void*, int);
    void* dialog = shown_dialog();
    ASSERT_NE(dialog, nullptr);
    gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
}

void Gtk_Print_Dialog_Preview() {
    GTK_CALL(void, gtk_dialog_response, void*, int);
    void* dialog = shown_dialog();
    ASSERT_NE(dialog, nullptr);
    // GTK's print dialog answers with APPLY for its Preview button.
    gtk_dialog_response(dialog, GTK_RESPONSE_APPLY);
}

bool Gtk_Page_Setup_Dialog_Shows() { return shown_page_setup_dialog() != nullptr; }

void Gtk_Page_Setup_Dialog_Choose(const std::string& paper, bool landscape) {
    GTK_CALL(void, gtk_page_setup_unix_dialog_set_page_setup, void*, void*);
    GTK_CALL(void, gtk_dialog_response, void*, int);
    GTK_CALL(void, g_object_unref, void*);
    void* dialog = shown_page_setup_dialog();
    ASSERT_NE(dialog, nullptr);
    void* setup = page_setup(paper, landscape);
    // The set-up goes in before the response, since OK is what ends the dialog and has its choice
    // read.
    gtk_page_setup_unix_dialog_set_page_setup(dialog, setup);
    g_object_unref(setup);
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
}

}  // namespace pellix::testing
