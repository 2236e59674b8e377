#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace Platform {

// The check every property list from outside passes before libplist sees it. libplist
// trusts its input: deep nesting overflows the stack while it parses or frees, a binary
// list that shares one reference from many places is copied out at every use (a few
// hundred bytes can grow to gigabytes), and dictionaries parsed from XML take time
// quadratic in their size. This check reads the bytes itself, in time linear in their
// size and memory bounded by the number of objects, and refuses a list over the caps of
// its kind of file:
//   - binary: the trailer, the offset table and every object's reference list are
//     bounds-checked; each object's size with shared references expanded is computed once
//     (memoised over the object graph), and a list that contains itself is refused;
//   - XML: the elements are counted and their nesting followed with a streaming reader.
class PropertyListCheck
{
public:
    // Caps for one kind of file. Nodes are values and dictionary keys, counted at every
    // use of a shared reference; depth counts nested arrays and dictionaries, a lone value
    // being 1.
    struct Limits
    {
        const char *kind; // for messages: "project", "menu template", ...
        int64_t maxBytes; // the file, and the strings and data it expands to
        int maxDepth;
        int64_t maxNodes;
        int64_t maxDictionaryEntries;
    };

    // Projects embed pictures and movies' stills: generous, and still far from what the
    // shared-reference trick reaches.
    static const Limits project;
    static const Limits menuTemplate;
    static const Limits slideshowTemplate;
    static const Limits composition;
    static const Limits joinerArchive;
    static const Limits waveformResult;

    // Empty when the bytes may be handed to libplist; otherwise why not.
    static QString problem(const QByteArray &data, const Limits &limits);

    // The bytes of the file at path through BoundedFile::read with the kind's cap: empty
    // with *error set when it is not a regular file, cannot be read or is larger.
    static QByteArray readFile(const QString &path, const Limits &limits, QString *error);
};

} // namespace Platform
