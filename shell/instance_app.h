// What the application object of a program that keeps one instance under
// a name (Sevok, Marlet) holds from its start to its end: its frame, the
// lock that makes it the one instance, and its command server, through
// which a second start hands its command line over.
#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/snglinst.h>

class MyFrame;
class MyServer;

class InstanceApp : public wxApp {
protected:
    MyFrame* frame_ = nullptr;
    std::unique_ptr<wxSingleInstanceChecker> checker_;
    MyServer* server_ = nullptr;
};
