#pragma once
// The program's own decoders (Photoshop, PhotoCD) and the kit's painter-based metafile codec
// join the kit's format registry here. The program image's constructor calls this, so every
// load and save through a CImageEx can use them.

// Registers formats 16, 17 and 10 once per process; later calls do nothing.
void RegisterProgramDecoders();
