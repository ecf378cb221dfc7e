#pragma once
// The one set of parser and selector-engine objects the process shares
// (MyHTML's parser, MyCSS's selector parser, Modest's finder). They are made
// on first use and live until the process ends, so selectors held by
// static objects stay valid however statics are torn down. Every use takes
// the engine's lock: the libraries' objects are not made for concurrent use.

#include <mutex>

// The libraries' types, declared as their headers declare them.
struct myhtml;
struct mycss;
struct mycss_entry;
struct modest_finder;

namespace tessaly::html_detail {

struct Engine {
    myhtml* parser = nullptr;
    mycss* css = nullptr;
    mycss_entry* cssEntry = nullptr;
    modest_finder* finder = nullptr;
    std::mutex lock;
};

Engine& TheEngine();

} // namespace tessaly::html_detail
