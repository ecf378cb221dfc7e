#pragma once
// Phone numbers in an ad's text, found and checked with libphonenumber and
// written in E.164.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

struct FoundPhone {
    std::size_t pos = 0; // where it is written in the text (bytes)
    std::string e164;    // "+13056101845"
};

// The digit runs of an ad's address that can be its posting id (six digits
// or more): "https://sfbay.craigslist.org/sfc/fuo/1824192751.html" gives
// "1824192751".
std::vector<std::string> PostingIds(std::string_view detailsUrl);

// The phone numbers of one text, in text order (a number written twice is
// listed twice). A number counts when it is a valid number of region (ISO
// 3166 code, "US"; empty: of no region) or is written with its country
// code, also once its disguises are undone (PhoneDisguises.h). Never taken:
// one of postingIds, a date, a price, a list of years, a number that is a
// part of a longer code or word (an image name, "id=...", "SKU-..."), a
// number labelled as an id, model, reference or item number.
std::vector<FoundPhone> FindPhoneNumbers(std::string_view text, std::string_view region,
                                         const std::vector<std::string>& postingIds);

// The number a link dials ("tel:+1-305-610-1845", "callto:", "sms:",
// "https://wa.me/13056101845") in E.164, "" for any other link or a number
// that is not valid.
std::string PhoneNumberOfLink(std::string_view href, std::string_view region);

} // namespace tessaly
