#pragma once

// Ends the program in order when the session or the user asks it to (SIGTERM, SIGHUP,
// SIGINT): every window closes and the event loop ends, so the settings are saved on the way
// out as after a normal close.
void InstallTerminationHandler();
// Whether such a request arrived.
bool TerminationRequested();
