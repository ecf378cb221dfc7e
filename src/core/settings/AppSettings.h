#pragma once
#include <string>

namespace tessaly {

// The settings of the main program; one instance per process
// (see TheAppSettings()).
struct AppSettings {
    bool UseProxy = false;
    bool NoProxy = true;
    bool UseProxyAuthentication = false;
    std::string Host;
    std::string Port;
    std::string UserName;
    std::string Password;
    bool ExportManually = true;
    bool ExportAutomatic = false;
    std::string ExportFolder;
    // Pause before each ad's details page but the first of a run, so a
    // harvest does not hammer the site; 0 keeps the old pace.
    int DelayBetweenAdsMs = 0;
    // "Lead clean-up:" On: the details parsers give checked contacts (E.164
    // phones, e-mails also as posters hide them) and headlines and texts as
    // a person reads them; Off: the fields exactly as the first releases
    // extracted them.
    bool CleanUpLeads = true;
};

// The largest delay the dialog and the file accept (ten minutes).
inline constexpr int kMaxDelayBetweenAdsMs = 600000;

AppSettings& TheAppSettings();

} // namespace tessaly
