#include "core/sites/SiteRegistry.h"

#include "core/sites/BackpageSite.h"
#include "core/sites/BakecaSite.h"
#include "core/sites/CraigslistSite.h"
#include "core/sites/DefinedSite.h"
#include "core/sites/KijijiSite.h"
#include "core/toolkit/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <deque>
#include <map>
#include <memory>

#ifndef TESSALY_SITES_FROM_BINDIR
#define TESSALY_SITES_FROM_BINDIR "../share/tessaly/sites"
#endif

namespace tessaly {

namespace {

// One instance per adapter class, built on first use, so the list is ready
// for callers in other translation units' static initialisers (tests' case
// tables).
template <class Site>
const SiteAdapter* Instance()
{
    static const Site site;
    return &site;
}

std::span<const SiteAdapter* const> BuiltIn()
{
    // The window's site list order: a new site goes at the end, so the
    // indexes of the others stay what they are.
    static const SiteAdapter* const sites[] = {
        Instance<CraigslistSite>(),
        Instance<BackpageSite>(),
        Instance<KijijiSite>(),
        Instance<BakecaSite>(),
    };
    return sites;
}

struct Defined {
    // Every defined site ever loaded: a run, a window or a tool may hold a
    // reference to a site a later load replaced, so none is destroyed.
    std::deque<std::unique_ptr<DefinedSite>> kept;
    // The current list: built-in sites, then the defined ones.
    std::vector<const SiteAdapter*> list;
};

Defined& TheDefined()
{
    static Defined defined = [] {
        Defined d;
        const auto builtIn = BuiltIn();
        d.list.assign(builtIn.begin(), builtIn.end());
        return d;
    }();
    return defined;
}

QString EnvironmentFolder(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

} // namespace

std::span<const SiteAdapter* const> SiteRegistry::All()
{
    const std::vector<const SiteAdapter*>& list = TheDefined().list;
    return {list.data(), list.size()};
}

const SiteAdapter* SiteRegistry::At(int index)
{
    const auto sites = All();
    return index >= 0 && std::size_t(index) < sites.size() ? sites[std::size_t(index)] : nullptr;
}

const SiteAdapter* SiteRegistry::ByKey(std::string_view key)
{
    return At(IndexOf(key));
}

int SiteRegistry::IndexOf(std::string_view key)
{
    const auto sites = All();
    for (std::size_t i = 0; i < sites.size(); ++i)
        if (key == sites[i]->Key())
            return int(i);
    return -1;
}

ReservedKeys SiteRegistry::BuiltInKeys()
{
    ReservedKeys keys;
    for (const SiteAdapter* site : BuiltIn())
        keys.emplace_back(site->Key());
    return keys;
}

std::string SiteRegistry::UserDefinitionFolder()
{
    return QDir(QString::fromStdString(UserDataFolder())).filePath(QStringLiteral("sites")).toStdString();
}

std::vector<std::string> SiteRegistry::DefinitionFolders()
{
    QString shipped = EnvironmentFolder("TESSALY_SITES_DIR");
    if (shipped.isEmpty()) {
        // A program may ask before it has its application object.
        const QString programFolder =
            QCoreApplication::instance()
                ? QCoreApplication::applicationDirPath()
                : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
        shipped = QDir::cleanPath(QDir(programFolder).filePath(QString::fromUtf8(TESSALY_SITES_FROM_BINDIR)));
    }
    return {shipped.toStdString(), UserDefinitionFolder()};
}

std::vector<DefinitionProblem> SiteRegistry::LoadDefinitions(const std::vector<std::string>& folders)
{
    std::vector<DefinitionProblem> problems;
    const ReservedKeys reserved = BuiltInKeys();
    // Key -> the definition that holds it, and the folder it came from.
    std::map<std::string, std::pair<std::unique_ptr<DefinedSite>, std::size_t>> byKey;
    std::vector<std::string> order; // keys in the order first loaded
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const QDir folder(QString::fromStdString(folders[f]));
        if (folders[f].empty() || !folder.exists())
            continue;
        const QStringList files =
            folder.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : files) {
            const std::string path = folder.filePath(name).toStdString();
            DefinitionLoad load = LoadSiteDefinition(path, reserved);
            if (load.problem) {
                problems.push_back(*load.problem);
                continue;
            }
            const std::string key = load.definition->key;
            auto found = byKey.find(key);
            if (found != byKey.end() && found->second.second == f) {
                problems.push_back(DefinitionProblem{
                    path, "key", "\"" + key + "\" is also the key of " + found->second.first->Definition().file});
                continue;
            }
            if (found == byKey.end())
                order.push_back(key);
            byKey[key] = {std::make_unique<DefinedSite>(std::move(*load.definition)), f};
        }
    }

    Defined& defined = TheDefined();
    const auto builtIn = BuiltIn();
    defined.list.assign(builtIn.begin(), builtIn.end());
    for (const std::string& key : order) {
        defined.list.push_back(byKey[key].first.get());
        defined.kept.push_back(std::move(byKey[key].first));
    }
    return problems;
}

const DefinedSite* SiteRegistry::AddDefinitionFile(const std::string& path, DefinitionProblem* problem)
{
    DefinitionLoad load = LoadSiteDefinition(path, BuiltInKeys());
    if (load.problem) {
        if (problem)
            *problem = *load.problem;
        return nullptr;
    }
    Defined& defined = TheDefined();
    auto site = std::make_unique<DefinedSite>(std::move(*load.definition));
    const DefinedSite* added = site.get();
    defined.kept.push_back(std::move(site));
    const int existing = IndexOf(added->Key());
    if (existing >= 0)
        defined.list[std::size_t(existing)] = added;
    else
        defined.list.push_back(added);
    return added;
}

} // namespace tessaly
