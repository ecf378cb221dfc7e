#pragma once
// The per-user data folder every Tessaly program shares (the window's
// QStandardPaths::AppDataLocation, "~/.local/share/Tessaly"), whatever the
// asking program calls itself. TESSALY_DATA_DIR names another folder.

#include <string>

namespace tessaly {

std::string UserDataFolder();

} // namespace tessaly
