// The configuration's side of the main form's and the panels' seams: the button bar, its
// drops, and (as they come) the editors and menu files.
#pragma once

// Fills the main form's and the panels' tables with the configuration's entries.
void InstallConfigurationServices();
