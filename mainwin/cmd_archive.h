// The archive commands' rows and services, installed with the other command units.
#pragma once

void InstallArchiveCommands();
