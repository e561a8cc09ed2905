/*
 * Puts its own function in the shell's status text hook, which passes each text on and, at the
 * first "TeXing", runs the keys callback once; the destructor restores the hooks.
 */
#include "shell/tests/keys_during_run.h"

#include <string>
#include <utility>

namespace {

Viewport* typing_view = nullptr;
std::function<void(Viewport*)> pending_keys;
void (*bar_text_before)(int, const char*) = nullptr;

void typing_during_run(int field, const char* text) {
    bar_text_before(field, text);
    if (!typing_view || std::string(text) != "TeXing") return;
    Viewport* view = typing_view;
    // Cleared before the keys run, so a "TeXing" they cause themselves does not send them again.
    typing_view = nullptr;
    pending_keys(view);
}

}  // namespace

KeysDuringNextRun::KeysDuringNextRun(Viewport* view, std::function<void(Viewport*)> keys)
    : hooks_(TeXLink::Shell()) {
    TeXLink::ShellHooks typing = hooks_;
    bar_text_before = hooks_.set_bar_text;
    typing.set_bar_text = typing_during_run;
    pending_keys = std::move(keys);
    typing_view = view;
    TeXLink::Set_Shell_Hooks(typing);
}

KeysDuringNextRun::~KeysDuringNextRun() {
    TeXLink::Set_Shell_Hooks(hooks_);
    typing_view = nullptr;
    pending_keys = nullptr;
}

bool KeysDuringNextRun::Typed() const { return typing_view == nullptr; }
