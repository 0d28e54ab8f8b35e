#pragma once
// A session that ends (logging out, shutting down) or a Ctrl+C in a terminal stops the client
// with SIGTERM or SIGINT, whose default action kills the process on the spot: whatever is
// still to be written shortly after the last change (the preference store's gathered writes,
// the image cache's index) would be lost. These signals instead ask the application to quit
// through its event loop, so everything that is done at quit is done. A second such signal,
// should the quit hang, ends the process as the default action would.

class QCoreApplication;

namespace TerminationSignals {

// Installs the handlers for SIGTERM and SIGINT (where the platform has them). Returns false,
// with the reason on stderr, when they could not be installed; the defaults then stay.
bool quitOnTermination(QCoreApplication *app);

} // namespace TerminationSignals
