/*
 * Shows a popup while an engine call runs long and turns a click on it into an interrupt. The
 * popup's thread waits on its own X connection and on the start signal, feeds CancelTicker at each
 * tick and shows, moves, paints or hides the window as told. The GUI thread's timer supplies the
 * target place and, once the engine has stopped, writes the text for an interrupted run. The timer
 * stops itself at rest, and the popup's thread asks for it again with a queued event. The
 * destructor joins the thread before it closes the signal.
 */
#include "shell/cancel_window.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include <wx/settings.h>
#include <wx/window.h>

#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "lokadis/lokadis.h"
#include "shell/cancel_ticker.h"
#include "shell/shell_post.h"

// Last: Xlib's macros (None, Status, Bool) would change the names of the
// headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

namespace {

constexpr int CANCEL_TIMER_ID = 5;
const char* const TITLE = "TeX is hanging. Click here to resume it.";

// Scales 8-bit parts to X's 16 bits: 255 * 257 is 65535 and 128 * 257 is 32896. Black stands in
// when the colour map grants no cell.
unsigned long rgb_pixel(Display* display, unsigned char r, unsigned char g, unsigned char b) {
    XColor colour{};
    colour.red = static_cast<unsigned short>(r * 257);
    colour.green = static_cast<unsigned short>(g * 257);
    colour.blue = static_cast<unsigned short>(b * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    const Colormap map = DefaultColormap(display, DefaultScreen(display));
    return XAllocColor(display, map, &colour) ? colour.pixel : BlackPixel(display, DefaultScreen(display));
}

}  // namespace

// The popup's X resources, made, used and freed on the cancel thread
// only: an override-redirect window (no window manager places, decorates
// or focuses it), its font and its colours.
class CancelWindow::Popup {
public:
    // Without a display the other members keep their null values and the destructor does nothing,
    // so ok() must be asked before any other method.
    explicit Popup(const wxColour& face) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = rgb_pixel(display_, face.Red(), face.Green(), face.Blue());
        attributes.border_pixel = BlackPixel(display_, screen);
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask;
        attributes.cursor = XCreateFontCursor(display_, XC_hand2);
        window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, WIDTH, HEIGHT, 1, CopyFromParent,
                                InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask | CWCursor, &attributes);
        XStoreName(display_, window_, TITLE);
        font_ = XLoadQueryFont(display_, "fixed");
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        if (font_) XSetFont(display_, gc_, font_->fid);
        red_ = rgb_pixel(display_, 255, 0, 0);
        cyan_ = rgb_pixel(display_, 0, 255, 255);
        // Xlib buffers requests; without the flush they could stay unsent while the thread sleeps
        // in poll.
        XFlush(display_);
    }
    ~Popup() {
        if (!display_) return;
        if (font_) XFreeFont(display_, font_);
        XFreeGC(display_, gc_);
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    int fd() const { return ConnectionNumber(display_); }
    Display* display() const { return display_; }

    void show_at(int x, int y) {
        XMoveResizeWindow(display_, window_, x, y, WIDTH, HEIGHT);
        XMapRaised(display_, window_);
        XFlush(display_);
    }
    void hide() {
        XUnmapWindow(display_, window_);
        XFlush(display_);
    }
    // The title centred, red in phase 1 and cyan in phase 0.
    void paint(int phase) {
        XClearWindow(display_, window_);
        XSetForeground(display_, gc_, phase == 1 ? red_ : cyan_);
        const int length = static_cast<int>(std::strlen(TITLE));
        const int width = font_ ? XTextWidth(font_, TITLE, length) : 0;
        const int ascent = font_ ? font_->ascent : 10, descent = font_ ? font_->descent : 2;
        XDrawString(display_, window_, gc_, (WIDTH - width) / 2, (HEIGHT + ascent - descent) / 2, TITLE, length);
        XFlush(display_);
    }

private:
    Display* display_;
    Window window_ = 0;
    GC gc_ = nullptr;
    XFontStruct* font_ = nullptr;
    unsigned long red_ = 0, cyan_ = 0;
};

const char* const CancelWindow::INTERRUPTED_TEXT = "TeX interrupted";
// Linux takes at most 15 characters for a thread name and refuses longer ones; this one has 13.
const char* const CancelWindow::THREAD_NAME = "cancel window";

CancelWindow::CancelWindow(wxWindow* owner)
    : owner_(owner), timer_(this, CANCEL_TIMER_ID), start_signal_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    Bind(wxEVT_TIMER, &CancelWindow::OnTimer, this, CANCEL_TIMER_ID);
    Bind(wxEVT_THREAD, &CancelWindow::OnWake, this);
    wxTimerEvent first(timer_);
    // Run once by hand, so the popup has a place before its thread starts.
    OnTimer(first);
    timer_.Start(CancelTicker::TICK_MS);
    TeXLink::State().start_signal = start_signal_;
    thread_ = std::thread([this, face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)] {
        pthread_setname_np(pthread_self(), THREAD_NAME);
        Popup popup(face);
        if (!popup.ok()) {
            Shell_Post("ERROR: Can't create Window: ", "Cancel Button", LKD_KIND_ERROR);
            return;
        }
        CancelTicker ticker;
        TeXLink::LinkState& link = TeXLink::State();
        auto next = std::chrono::steady_clock::now();
        // At rest (no engine call, the popup hidden, no click to tell) the
        // thread sleeps until an engine call starts: a program at rest is
        // not woken for it.
        bool resting = false;
        while (!stop_) {
            // Milliseconds to the next tick, or -1 to sleep without limit. A tick 5 ms late would
            // give -5, which poll also takes as no limit, hence the floor of 0.
            const int wait_ms = resting ? -1
                                        : std::max(0, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                           next - std::chrono::steady_clock::now())
                                                                           .count()));
            if (wait_ms != 0) {
                pollfd events[2] = {{popup.fd(), POLLIN, 0}, {start_signal_, POLLIN, 0}};
                poll(events, start_signal_ >= 0 ? 2 : 1, wait_ms);
            }
            if (start_signal_ >= 0) {
                uint64_t starts = 0;
                // Reading empties the signal, or poll would return at once from then on; the
                // descriptor does not block, so an empty one holds nothing up.
                [[maybe_unused]] const ssize_t taken = read(start_signal_, &starts, sizeof starts);
            }
            // One read from the connection can bring several events into Xlib's own queue, where
            // poll does not see them, so the queue is drained.
            while (XPending(popup.display())) {
                XEvent event;
                XNextEvent(popup.display(), &event);
                if (event.type == Expose && event.xexpose.count == 0) popup.paint(ticker.phase());
                if (event.type == ButtonPress && event.xbutton.button == Button1) {
                    Shell_Post("CancelWindow: ", "LBUTTON Down", LKD_KIND_PLAIN);
                    // Raised before the interrupt is asked for, so the GUI thread finds it once
                    // the call ends.
                    if (link.running) interrupted_ = true;
                    TeXLink::SetTeXInterrupt(1);
                }
                if (event.type == ButtonRelease && event.xbutton.button == Button1)
                    Shell_Post("CancelWindow: ", "LBUTTON UP", LKD_KIND_PLAIN);
            }
            if (resting) {
                if (!link.running) continue;
                resting = false;
                // The old due time lies in the past: after ten seconds of rest, 200 missed ticks
                // would otherwise run in a row.
                next = std::chrono::steady_clock::now();
            }
            // Clicks and exposures wake poll early; they must not count as 50 ms of work.
            if (std::chrono::steady_clock::now() < next) continue;
            const bool running = link.running;
            next += std::chrono::milliseconds(CancelTicker::TICK_MS);
            // The exchange lets one wake event through until OnTimer stops the timer again;
            // wxQueueEvent may be called from any thread and takes over the event.
            if ((running || interrupted_) && !ticking_.exchange(true)) wxQueueEvent(this, new wxThreadEvent());
            int before = link.elapsed_ms;
            int elapsed = before;
            const CancelTick action = ticker.tick(running, link.notice_shown, &elapsed);
            // Unless the link cleared the count for a new engine call
            // meanwhile.
            if (running) link.elapsed_ms.compare_exchange_strong(before, elapsed);
            const int x = target_x_, y = target_y_;
            if (ticker.shown() && (action.show || x != placed_x_ || y != placed_y_)) {
                popup.show_at(x, y);
                placed_x_ = x;
                placed_y_ = y;
                shown_ = true;
                Shell_Post("INFO: WM_TIMER ....", "Adjust Window Pos", LKD_KIND_END);
            }
            if (action.repaint) popup.paint(ticker.phase());
            if (action.hide) {
                popup.hide();
                shown_ = false;
            }
            // Without the signal (no eventfd) the thread keeps its ticks.
            resting = start_signal_ >= 0 && !running && !ticker.shown() && !interrupted_;
        }
    });
}

// Stopping has a fixed order: stop_ goes up before the signal is written, so the woken thread sees
// it, and the join comes before the close, as the thread may poll the descriptor until it ends.
CancelWindow::~CancelWindow() {
    timer_.Stop();
    stop_ = true;
    if (start_signal_ >= 0) {
        const uint64_t one = 1;
        // Only a full counter refuses, and a full one wakes the thread too.
        [[maybe_unused]] const ssize_t written = write(start_signal_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    // Unless a newer window's signal took its place.
    int mine = start_signal_;
    TeXLink::State().start_signal.compare_exchange_strong(mine, -1);
    if (start_signal_ >= 0) close(start_signal_);
}

wxRect CancelWindow::ScreenRect() const { return wxRect(placed_x_, placed_y_, WIDTH, HEIGHT); }

void CancelWindow::OnTimer(wxTimerEvent&) {
    const wxSize client = owner_->GetClientSize();
    // For a client area of 800 by 600 the corner is (400, 576) before the change to screen
    // coordinates.
    const wxPoint corner = owner_->ClientToScreen(wxPoint(client.x - WIDTH, client.y - HEIGHT));
    target_x_ = corner.x;
    target_y_ = corner.y;
    // The running flag is tested first, so a click is kept until the call has ended; the exchange
    // then takes it, and the text is written once per interrupted run.
    if (!TeXLink::State().running && interrupted_.exchange(false) && TeXLink::Shell().set_bar_text)
        TeXLink::Shell().set_bar_text(TeXLink::STATUS_FIELD_TEX, INTERRUPTED_TEXT);
    // The engine starts working only on this thread, after this handler:
    // the popup's thread then sees the flag down and wakes the timer.
    if (!TeXLink::State().running && !shown_ && !interrupted_) {
        timer_.Stop();
        ticking_ = false;
    }
}

void CancelWindow::OnWake(wxThreadEvent&) {
    ticking_ = true;
    if (timer_.IsRunning()) return;
    wxTimerEvent now(timer_);
    // Started before the handler runs: if the engine is done already, OnTimer can stop it again.
    timer_.Start(CancelTicker::TICK_MS);
    OnTimer(now);
}

CancelWindow* CreateCancelWindow(wxWindow* main_window) {
    auto* window = new CancelWindow(main_window);
    // It goes with the main window, whose place it reads.
    main_window->Bind(wxEVT_DESTROY, [window, main_window](wxWindowDestroyEvent& event) {
        event.Skip();
        // Destroy events of child windows travel up to this handler too, so the source is checked.
        if (event.GetEventObject() == main_window) delete window;
    });
    return window;
}
