/*
 * Builds, on first call to TheEngine, the one set of parser, selector-parser and finder objects
 * the process shares, and returns it by reference; any failed setup step throws.
 */
#include "core/html/HtmlEngine.h"

#include <modest/finder/finder.h>
#include <mycss/mycss.h>
#include <myhtml/myhtml.h>

#include <stdexcept>

namespace tessaly::html_detail {

namespace {

Engine* MakeEngine()
{
    auto* engine = new Engine;
    engine->parser = myhtml_create();
    // One thread, no queue: the parse runs in the caller's thread.
    if (!engine->parser || myhtml_init(engine->parser, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0) != MyHTML_STATUS_OK)
        throw std::runtime_error("The HTML parser could not be set up.");
    engine->css = mycss_create();
    if (!engine->css || mycss_init(engine->css) != MyCSS_STATUS_OK)
        throw std::runtime_error("The CSS selector parser could not be set up.");
    // The entry is initialised with the CSS parser, so it must come after that parser is set up.
    engine->cssEntry = mycss_entry_create();
    if (!engine->cssEntry || mycss_entry_init(engine->css, engine->cssEntry) != MyCSS_STATUS_OK)
        throw std::runtime_error("The CSS selector parser could not be set up.");
    engine->finder = modest_finder_create_simple();
    if (!engine->finder)
        throw std::runtime_error("The CSS selector engine could not be set up.");
    return engine;
}

} // namespace

Engine& TheEngine()
{
    // Never destroyed: see the header.
    static Engine* const engine = MakeEngine();
    return *engine;
}

} // namespace tessaly::html_detail
