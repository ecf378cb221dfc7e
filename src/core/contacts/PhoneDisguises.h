#pragma once
// Phone numbers written to slip past robots: digits spelled out in English
// or Italian ("2Five3", "tre quattro sette"), a letter O/o for a zero or
// l/I for a one between digits ("732-34seven-O12five"), and digits split by
// stars, runs of dots or dashes, or one by one ("***347**645**7925***",
// "3.0.5.6.1.0.1.8.4.5").

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// A stretch of text that reads as a disguised number, and its digits.
struct RevealedNumber {
    std::size_t pos = 0; // the stretch in the text (bytes)
    std::size_t len = 0;
    // The digits, each group the poster wrote apart from the next one
    // blank: "253 227 7503". A '+' written right before the stretch leads.
    std::string digits;
};

// Every disguised stretch of text with 7 to 15 digits, in text order.
// Numbers written plainly ("(305) 610-1845", "305.610.1845") are not
// listed: the phone matcher reads those as they stand.
std::vector<RevealedNumber> RevealDisguisedNumbers(std::string_view text);

} // namespace tessaly
