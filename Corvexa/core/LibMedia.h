#pragma once

#include <QString>

#include <functional>

// Engine-wide helpers; no instances are made.
class LibMedia
{
public:
    // The name of a language code ("eng", "fr") in the ICU default locale. A code ICU does
    // not know falls back to its first two letters when it has three or more (so "sve" and
    // the padded "hr " still get names), then to the name of English, then to the code.
    static QString displayStringForLanguage(const QString &code);

    // As LMHelper::timeProfileBlock, with statistics of its own.
    static void timeProfileBlock(const std::function<void()> &block);

    LibMedia() = delete;
};
