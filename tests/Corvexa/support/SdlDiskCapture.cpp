/*
 * Steers SDL's audio output into a scratch file through environment variables, so prepare has to
 * run before SDL opens its device; capturing then confirms from the driver and sink names that the
 * graph really plays there.
 */
#include "support/SdlDiskCapture.h"

#include <audio/LMAudioGraph.h>
#include <audio/LMAudioSinkSDL.h>

#include "TestSupport.h"

#include <QFile>

#include <cstdlib>
#include <cstring>

namespace SdlDiskCapture {

QString prepare(const QString &name)
{
    const QString path = TestSupport::scratchDir() + "/" + name;
    QFile::remove(path);
    if (std::strlen(LMAudioSinkSDL::currentDriver()) == 0)
        setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.toLocal8Bit().constData(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    return path;
}

bool capturing(const LMAudioGraph &graph)
{
    return std::strcmp(LMAudioSinkSDL::currentDriver(), "disk") == 0
        && std::strcmp(graph.sinkName(), "sdl") == 0;
}

} // namespace SdlDiskCapture
