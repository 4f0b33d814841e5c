#pragma once

// How signals end the program.
// - SIGTERM, SIGHUP and SIGINT end it in order when the session or the user asks: every window
//   closes and the event loop ends, so the settings are saved (and an edited picture is asked
//   about) on the way out as after a normal close. The request is taken from the event loop;
//   if the interface thread is stuck in a blocking call (it used no processor time) and has
//   not taken it within a second, or a second request comes, the process ends at once by the
//   signal. A thread that is busy working gets a second more at a time, ten at most.
//   The handling stays the program's whatever a library does with the C library's functions
//   afterwards (a scanner backend's reader thread sets SIGTERM back to its default); what gets
//   past them (a system call of its own, a library bound to the C library's definitions) is
//   undone after each call into the scanner's backend.
// - SIGXFSZ never ends it: a write over the file-size limit fails with EFBIG, which the
//   operation that wrote reports as any other write error.
void InstallTerminationHandler();
// Whether such a request arrived.
bool TerminationRequested();
