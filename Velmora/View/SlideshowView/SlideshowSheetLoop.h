#pragma once

class QDialog;

// Runs a sheet the way the slideshow editor and its sub-sheets run: window-modal over its
// parent (QDialog::open) and returning only once the sheet has finished, by a local event
// loop, so the caller's window stays drawn and timers keep firing meanwhile. GUI thread only.
class SlideshowSheetLoop
{
public:
    // Returns the dialog's result.
    static int run(QDialog &sheet);
};
