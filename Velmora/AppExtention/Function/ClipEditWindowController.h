#pragma once

#include <memory>

class MediaData;

// What the content list asks of the chapter-marker editor: open it on a clip's row. The
// editor implements it and registers itself with ControllerFunction::setClipEditController.
//
// Threads: main thread only.
class ClipEditWindowController
{
public:
    virtual ~ClipEditWindowController() = default;

    // Opens the editor as a sheet on the main window over the clip's whole source; false
    // (nothing opens) for a clip without a source section.
    virtual bool showWindowWithMediaData(const std::shared_ptr<MediaData> &media) = 0;
};
