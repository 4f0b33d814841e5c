#pragma once
// The C library sets up the time zone on the first local-time conversion, and without TZ it
// sets it up again on every mktime: it frees and copies the zone's name under a lock of its own,
// which the thread checker cannot see. Set up once, before any thread starts, with TZ naming the
// zone in use, later conversions on any thread only read that state.

// Call at the start of main, before any thread is made.
void SetUpTimeZone();
