// The fonts of every test program: before anything starts Qt (static initialisation, ahead of
// main and of every test's application), fontconfig is pointed at a configuration made by the
// build that knows only the faces scripts/install-deps installs and resolves every family the
// program names to one of them. So text is measured and drawn alike on every machine, whatever
// fonts it carries besides.
//
// KV_TEST_FONT_SET=second picks the other configuration of the build: the same faces, but the
// fixed families ("monospace", "Courier New") resolve to a proportional face, so that a test can
// run its program again under fonts of other metrics. KV_TEST_FONT_SET=desktop picks the pinned
// faces hinted slightly, as a Debian desktop hints them, which puts some glyphs (the underscore)
// a row lower than the font library's default hinting does.
#include <stdlib.h>

#include <cstring>

namespace {

const bool kFontsPinned = [] {
    const char* set = getenv("KV_TEST_FONT_SET");
    const char* file = KV_TEST_FONTS_PINNED;
    if (set != nullptr && std::strcmp(set, "second") == 0)
        file = KV_TEST_FONTS_SECOND;
    else if (set != nullptr && std::strcmp(set, "desktop") == 0)
        file = KV_TEST_FONTS_DESKTOP;
    setenv("FONTCONFIG_FILE", file, 1);
    // Only the file above: no folder of further configuration files.
    unsetenv("FONTCONFIG_PATH");
    return true;
}();

}  // namespace
