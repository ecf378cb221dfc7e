#pragma once
// The sites Tessaly harvests, in the order of the window's site list: the
// four built-in sites first (0 Craigslist, 1 Backpage, 2 Kijiji, 3 Bakeca),
// then the sites defined as data, in the order they were loaded. The index
// of an adapter here is the item index of that list. Everything that needs
// to know a site (the window, the harvest controller, the tools, the tests)
// asks here.

#include "core/sites/SiteAdapter.h"
#include "core/sites/SiteDefinition.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

class DefinedSite;

class SiteRegistry {
public:
    // Every adapter, in site-list order.
    static std::span<const SiteAdapter* const> All();
    static int Count() { return int(All().size()); }
    // nullptr for an index outside the list.
    static const SiteAdapter* At(int index);
    // nullptr for an unknown key.
    static const SiteAdapter* ByKey(std::string_view key);
    // -1 for an unknown key.
    static int IndexOf(std::string_view key);

    // The built-in sites' keys, which no definition may take.
    static ReservedKeys BuiltInKeys();

    // The folders definitions are read from, in order: the definitions
    // that come with Tessaly (share/tessaly/sites beside the program's bin
    // folder; TESSALY_SITES_DIR names another), then the user's own (the
    // per-user data folder's "sites"; TESSALY_DATA_DIR names another data
    // folder).
    static std::vector<std::string> DefinitionFolders();
    // The user's own folder (the last of DefinitionFolders).
    static std::string UserDefinitionFolder();

    // Replaces the defined sites with those of the folders' *.json files
    // (each folder in file-name order). A definition in a later folder
    // replaces one of the same key from an earlier folder (the user's copy
    // of a definition that came with Tessaly); two of one key in the same
    // folder refuse the second. Returns the refused files' problems; the
    // other sites load.
    static std::vector<DefinitionProblem> LoadDefinitions(const std::vector<std::string>& folders);
    // Adds the definition in one file, replacing a defined site of the
    // same key; nullptr with the problem when it is refused.
    static const DefinedSite* AddDefinitionFile(const std::string& path, DefinitionProblem* problem);
};

} // namespace tessaly
