// The configuration's side of the panels' seams: the button bar's drops.
#pragma once

// Fills the panels' table with the configuration's entries.
void InstallConfigurationServices();
