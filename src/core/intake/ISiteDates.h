#pragma once
// How one site's posting-date texts are read: the part of a site adapter
// that lead intake needs. It lives here, below the site adapters, so intake
// asks the site it is handed without depending on the adapters' library
// (which sits above intake, because the adapters' listing loops call it).

#include <QDate>

#include <string>

namespace tessaly {

class ISiteDates {
public:
    virtual ~ISiteDates() = default;

    // Whether intake's date step runs for this Date Posted text at all. A
    // site whose ads may come without a date line answers false for those
    // ads, and they pass undated whatever the interval.
    virtual bool HasPostDate(const std::string& text) const
    {
        (void)text;
        return true;
    }

    // The posting date the text stands for, `today` being the caller's
    // calendar date (for relative texts and texts without a year). Throws
    // ConversionError for a text the site's parser cannot read; an invalid
    // date means "no date to check" and the ad passes undated.
    virtual QDate ReadPostDate(const std::string& text, QDate today) const = 0;
};

} // namespace tessaly
