// The window messages a prolog may send to the program: a few commands
// (exit, print, printer set-up, menu commands, preview scrolling) are
// carried out; every other message is declined with an error line, since
// there is no window system that would take it.
#pragma once

#include <cstdint>

struct WindowMessage {
    int32_t window, message, wparam, lparam;
};

constexpr int32_t WM_COMMAND = 273;
constexpr int32_t WM_HSCROLL = 276;
constexpr int32_t WM_VSCROLL = 277;
constexpr int32_t IDM_EXIT = 20009;

// 0 when carried out, 1 when declined.
int Window_SendMessage(const WindowMessage& m);
int Window_PostMessage(const WindowMessage& m);

// The exit command, which every program serves: true when m is it (and
// the program is on its way out).
bool Window_ServeExit(const WindowMessage& m);
// Posts the DECLINED line for the operator ("SendMessage" or
// "PostMessage") and returns 1.
int Window_Decline(const char* op, const WindowMessage& m);
