#pragma once
// Makes the frames' compiled-in resources (menus, toolbars, icons) reachable under ":/res".
void InitFrameResources();
