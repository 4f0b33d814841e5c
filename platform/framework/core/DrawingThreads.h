#pragma once
// Qt's raster paint engine and its image scaling and conversion split large fills (a scroll
// bar's gradient, a big picture scaled) over Qt's global thread pool and wait for the parts.
// When the pool must make a thread for a part and cannot (the address space is used up by a
// big picture), the part is lost and the interface thread waits for it for ever. So the pool's
// threads are made once at start-up, while memory is plentiful, and kept for the life of the
// process: drawing then never needs a new thread.

// Call once, after the application object is made and before any window is shown. False when
// not even one thread could be made: the program cannot draw safely and should end, telling
// ThreadStartFailureText() (BackgroundTask.h).
bool StartDrawingThreads();
