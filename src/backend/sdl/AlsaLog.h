#pragma once
// libasound prints its own errors ("ALSA lib ...") to standard error; with no sound
// card it does so at every device probe. This sends them to the debug log instead.
namespace bs {

// Installs the handler once; harmless to call again.
void RouteAlsaErrorsToLog();

}  // namespace bs
