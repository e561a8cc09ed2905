// The 64 control-bar slots of the script: each holds a copy of a dialog
// template and the bar made from it, a modeless dialog bar (PSDialog) or a
// dockable toolbar of the main frame. Bars are addressed by slot number:
// 0..63 the slots, a negative number the running dialog, and for the text
// operations 64 and above the status bar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class wxWindow;
class PSDialog;

constexpr int CONTROL_BAR_SLOTS = 64;
// The text operations address the status bar from here up.
constexpr int STATUS_BAR_SLOTS = CONTROL_BAR_SLOTS;

enum ControlBarKind : int {
    BAR_DIALOG = 0,
    BAR_TOOLBAR = 1,
    BAR_TOOLBAR_BOTTOM = 11,
};

struct ControlBarSlot {
    // The slot's own copy: the script's string may change or be freed by
    // restore while the bar lives.
    std::vector<uint8_t> bytes;
    int kind = BAR_DIALOG;
    wxWindow* window = nullptr;
};

// The slot, or none outside 0..63.
ControlBarSlot* ControlBar_Slot(int slot);
// The slot whose bar is window, -1 when none.
int ControlBar_SlotOf(const wxWindow* window);

// Forgets every slot (the windows belong to the frame, which goes with
// them).
void ControlBars_Reset();

// Stores a copy of the template in the slot and (re)creates its bar.
void SetControlBar(int slot, const uint8_t* bytes, size_t size);
// Creates the dialog bars that wait for the frame to be shown.
void CreateControlBars();

// The modal script dialog while it runs, or the dialog bar whose event is
// being handled; none otherwise.
extern PSDialog* RunningDialog;

// Whether changes to bars re-lay out the frame's panes at once.
extern bool ControlBars_AutoUpdate;
void UpdateAuiManager();
