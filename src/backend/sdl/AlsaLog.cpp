#include "backend/sdl/AlsaLog.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/log.h"

namespace bs {
namespace {

// SDL loads libasound itself; the handler is process-wide, so setting it through our own
// link reaches SDL's probes too.
void ToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char message[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt ? fmt : "", args);
    va_end(args);
    std::string text = std::string("ALSA: ") + message;
    if (err) text += std::string(" (") + snd_strerror(err) + ")";
    text += std::string(" at ") + (file ? file : "?") + ":" + std::to_string(line) + " " + (function ? function : "");
    Log(text);
}

}  // namespace

void RouteAlsaErrorsToLog() {
    static const bool installed = snd_lib_error_set_handler(&ToLog) == 0;
    if (!installed) Log("ALSA: its error handler cannot be replaced; its notes may reach the terminal");
}

}  // namespace bs
