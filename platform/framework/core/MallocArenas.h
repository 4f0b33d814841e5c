#pragma once
// The C library gives every thread that allocates a heap of its own, each reserving up to 64 MB
// of address space that it never gives back. Under an address-space limit those reservations
// leave the pictures no room: eight workers reserve half a gigabyte before any picture is
// decoded. Sharing two heaps among all threads leaves that room to the pictures.

// Call at the start of main, before any thread is made.
void ShareMallocArenas();
