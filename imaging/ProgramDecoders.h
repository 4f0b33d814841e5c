#pragma once
// The program's own decoders (Photoshop, PhotoCD) join the kit's format registry here. The
// program image's constructor calls this, so every load through a CImageEx can use them.

// Registers format 16 and 17 once per process; later calls do nothing.
void RegisterProgramDecoders();
