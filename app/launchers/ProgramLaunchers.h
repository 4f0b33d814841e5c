#pragma once
// Plugs the work of the upper floors into the launcher table through which the lower ones
// reach it: the frames the application object creates, the options sheet, About and the
// donation reminder, and the launchers of the file list and the image basket. The program calls it once at start-up, after the application object exists.

void PlugInLaunchers();
