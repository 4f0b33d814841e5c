#pragma once
// Plugs the work of the upper floors into the tables through which the lower ones reach it:
// the frames the application object creates, and the launchers of the file list and the image
// basket. The program calls it once at start-up, after the application object exists.

void PlugInLaunchers();
