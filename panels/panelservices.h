// What the units below the panels ask of them (the foundation's selection and mouse work, the
// archive commands): registered once, when the main form is made.
#pragma once

void InstallPanelServices();
