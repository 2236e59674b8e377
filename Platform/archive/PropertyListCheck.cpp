#include "archive/PropertyListCheck.h"

#include "base/BoundedFile.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Platform {

namespace {

constexpr int64_t kMiB = 1024 * 1024;

// Every kind nests a handful of levels (a keyed archive's objects sit three deep, their
// shared objects are references, not nesting); 64 leaves room and keeps libplist's
// recursion, and its per-level check of earlier levels, small.
constexpr int kDepth = 64;
// Dictionaries parsed from XML cost time quadratic in their entries.
constexpr int64_t kDictionaryEntries = 8192;

QString tooLarge(const PropertyListCheck::Limits &limits)
{
    return BoundedFile::tooLarge(limits.kind, limits.maxBytes);
}

QString tooDeep(const PropertyListCheck::Limits &limits)
{
    return QStringLiteral("the %1 nests deeper than %2 levels")
        .arg(QLatin1String(limits.kind))
        .arg(limits.maxDepth);
}

QString tooManyNodes(const PropertyListCheck::Limits &limits)
{
    return QStringLiteral("the %1 holds more than %2 values")
        .arg(QLatin1String(limits.kind))
        .arg(limits.maxNodes);
}

QString tooManyEntries(const PropertyListCheck::Limits &limits)
{
    return QStringLiteral("a dictionary of the %1 has more than %2 entries")
        .arg(QLatin1String(limits.kind))
        .arg(limits.maxDictionaryEntries);
}

uint64_t bigEndian(const uchar *p, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

// Walks a binary property list the way libplist's parser will, without building it. The
// walk keeps an explicit stack no deeper than the depth cap, and per object its expanded
// node count, expanded byte count and height once known.
class BinaryWalk
{
public:
    BinaryWalk(const QByteArray &data, const PropertyListCheck::Limits &limits)
        : m_data(reinterpret_cast<const uchar *>(data.constData()))
        , m_size(uint64_t(data.size()))
        , m_limits(limits)
    {
    }

    QString problem()
    {
        QString why = readTrailer();
        if (why.isEmpty())
            why = walk();
        return why;
    }

private:
    enum State : uint8_t { Unseen, Open, Done };

    // One object as libplist will read it: a leaf with its payload bytes, or a container
    // with its references.
    struct Item
    {
        bool container = false;
        uint64_t payload = 0; // bytes a leaf takes
        uint64_t refsAt = 0; // offset of a container's references
        uint64_t refs = 0; // their number (keys and values for a dictionary)
    };

    struct Frame
    {
        uint64_t index;
        Item item;
        uint64_t next = 0; // the next reference to follow
        uint64_t nodes = 1;
        uint64_t bytes = 0;
        int height = 1;
    };

    static constexpr uint64_t kHeader = 8; // "bplist00"
    static constexpr uint64_t kTrailer = 32;

    QString readTrailer()
    {
        if (m_size < kHeader + kTrailer || std::memcmp(m_data, "bplist00", kHeader) != 0)
            return QStringLiteral("not a binary property list");
        const uchar *t = m_data + m_size - kTrailer;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_count = bigEndian(t + 8, 8);
        m_root = bigEndian(t + 16, 8);
        m_table = bigEndian(t + 24, 8);
        const uint64_t end = m_size - kTrailer;
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return QStringLiteral("the binary property list has invalid field sizes");
        if (m_count == 0 || m_root >= m_count)
            return QStringLiteral("the binary property list has no root object");
        // An object is at least one node, so more objects than the cap cannot all be
        // needed; refusing early also bounds the memory of this walk.
        if (m_count > uint64_t(m_limits.maxNodes))
            return tooManyNodes(m_limits);
        if (m_table < kHeader || m_table >= end || m_count > (end - m_table) / m_offsetSize)
            return QStringLiteral("the offset table lies outside the binary property list");
        m_state.assign(m_count, Unseen);
        m_nodes.assign(m_count, 0);
        m_bytes.assign(m_count, 0);
        m_height.assign(m_count, 0);
        return {};
    }

    QString walk()
    {
        std::vector<Frame> stack;
        QString why = open(m_root, &stack);
        while (why.isEmpty() && !stack.empty()) {
            Frame &top = stack.back();
            if (top.next == top.item.refs) {
                const Frame done = top;
                stack.pop_back();
                m_state[done.index] = Done;
                m_nodes[done.index] = uint32_t(done.nodes);
                m_bytes[done.index] = uint32_t(done.bytes);
                m_height[done.index] = uint8_t(done.height);
                if (!stack.empty())
                    why = add(&stack.back(), done.nodes, done.bytes, done.height);
                continue;
            }
            const uint64_t child
                = bigEndian(m_data + top.item.refsAt + top.next * m_refSize, m_refSize);
            ++top.next;
            if (child >= m_count)
                return QStringLiteral("a reference points past the objects");
            switch (m_state[child]) {
            case Done:
                if (stack.size() + m_height[child] > size_t(m_limits.maxDepth))
                    return tooDeep(m_limits);
                why = add(&top, m_nodes[child], m_bytes[child], m_height[child]);
                break;
            case Open:
                return QStringLiteral("a value contains itself");
            case Unseen:
                if (stack.size() + 1 > size_t(m_limits.maxDepth))
                    return tooDeep(m_limits);
                why = open(child, &stack); // may grow the stack: top is not used after
                break;
            }
        }
        return why;
    }

    // Reads the object; a container is pushed, a leaf is finished and added to its parent.
    QString open(uint64_t index, std::vector<Frame> *stack)
    {
        Item item;
        const QString why = read(index, &item);
        if (!why.isEmpty())
            return why;
        if (!item.container) {
            m_state[index] = Done;
            m_nodes[index] = 1;
            m_bytes[index] = uint32_t(item.payload);
            m_height[index] = 1;
            return stack->empty() ? QString() : add(&stack->back(), 1, item.payload, 1);
        }
        m_state[index] = Open;
        Frame frame { index, item };
        stack->push_back(frame);
        return {};
    }

    QString add(Frame *parent, uint64_t nodes, uint64_t bytes, int height)
    {
        parent->nodes += nodes;
        parent->bytes += bytes;
        parent->height = std::max(parent->height, height + 1);
        if (parent->nodes > uint64_t(m_limits.maxNodes))
            return tooManyNodes(m_limits);
        if (parent->bytes > uint64_t(m_limits.maxBytes))
            return QStringLiteral("the %1 expands to more than %2 MiB")
                .arg(QLatin1String(m_limits.kind))
                .arg(m_limits.maxBytes / kMiB);
        return {};
    }

    // The object's marker and what follows it, checked against the end of the objects
    // (the offset table) as libplist checks it, and more strictly where libplist reads
    // sizes this format never writes.
    QString read(uint64_t index, Item *item) const
    {
        const uint64_t at = bigEndian(m_data + m_table + index * m_offsetSize, m_offsetSize);
        if (at < kHeader || at >= m_table)
            return QStringLiteral("an object lies outside the binary property list");
        const uchar marker = m_data[at];
        const int kind = marker >> 4;
        const int low = marker & 0xf;
        uint64_t p = at + 1;
        const auto fits = [&](uint64_t bytes) { return bytes <= m_table - p; };
        // Made only when needed: this runs for every object.
        const auto damaged = [index] {
            return QStringLiteral("object %1 of the binary property list is damaged").arg(index);
        };
        switch (kind) {
        case 0x0: // false, true; libplist reads no null
            return low == 0x8 || low == 0x9 ? QString() : damaged();
        case 0x1: // integer of 2^low bytes
            return low <= 4 && fits(uint64_t(1) << low) ? QString() : damaged();
        case 0x2: // real
            return (low == 2 || low == 3) && fits(uint64_t(1) << low) ? QString() : damaged();
        case 0x3: // date
            return low == 3 && fits(8) ? QString() : damaged();
        case 0x8: // UID of low + 1 bytes
            return low < 8 && fits(uint64_t(low) + 1) ? QString() : damaged();
        case 0x4: // data
        case 0x5: // ASCII string
        case 0x6: // UTF-16 string
        case 0xa: // array
        case 0xc: // set
        case 0xd: // dictionary
            break;
        default:
            return damaged();
        }
        uint64_t length = uint64_t(low);
        if (low == 0xf) {
            // The length follows as an integer object.
            if (!fits(1) || (m_data[p] >> 4) != 0x1 || (m_data[p] & 0xf) > 3)
                return damaged();
            const int bytes = 1 << (m_data[p] & 0xf);
            ++p;
            if (!fits(uint64_t(bytes)))
                return damaged();
            length = bigEndian(m_data + p, bytes);
            p += uint64_t(bytes);
        }
        const uint64_t room = m_table - p;
        switch (kind) {
        case 0x4:
        case 0x5:
            if (length > room)
                return damaged();
            item->payload = length;
            return {};
        case 0x6:
            if (length > room / 2)
                return damaged();
            item->payload = 2 * length; // libplist converts to UTF-8, up to 1.5 times that
            return {};
        case 0xd:
            if (length > uint64_t(m_limits.maxDictionaryEntries))
                return tooManyEntries(m_limits);
            length *= 2; // the keys' references, then the values'
            break;
        default:
            break;
        }
        if (length > room / m_refSize)
            return damaged();
        item->container = true;
        item->refsAt = p;
        item->refs = length;
        return {};
    }

    const uchar *m_data;
    uint64_t m_size;
    const PropertyListCheck::Limits &m_limits;
    int m_offsetSize = 0;
    int m_refSize = 0;
    uint64_t m_count = 0;
    uint64_t m_root = 0;
    uint64_t m_table = 0;
    // Per object; the caps keep the sums within 32 bits and the height within 8.
    std::vector<State> m_state;
    std::vector<uint32_t> m_nodes;
    std::vector<uint32_t> m_bytes;
    std::vector<uint8_t> m_height;
};

// Counts the elements of an XML property list and follows their nesting. The reader is
// stricter than libplist's own parser: what it refuses is not well-formed XML.
QString xmlProblem(const QByteArray &data, const PropertyListCheck::Limits &limits)
{
    QXmlStreamReader xml(data);
    // Per open element: whether it is a dictionary, and its children so far.
    std::vector<std::pair<bool, int64_t>> open;
    bool wrapped = false; // the root element is <plist>, which holds no value itself
    int64_t nodes = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (open.empty() && xml.name() == QLatin1String("plist")) {
            wrapped = true;
            open.emplace_back(false, 0);
            continue;
        }
        if (++nodes > limits.maxNodes)
            return tooManyNodes(limits);
        if (!open.empty()) {
            auto &[isDictionary, children] = open.back();
            if (isDictionary && ++children > 2 * limits.maxDictionaryEntries)
                return tooManyEntries(limits);
        }
        const int64_t depth = int64_t(open.size()) + 1 - (wrapped ? 1 : 0);
        if (depth > limits.maxDepth)
            return tooDeep(limits);
        open.emplace_back(xml.name() == QLatin1String("dict"), 0);
    }
    if (xml.hasError())
        return QStringLiteral("the %1 is not a property list: %2 (line %3)")
            .arg(QLatin1String(limits.kind), xml.errorString())
            .arg(xml.lineNumber());
    return {};
}

} // namespace

// Two million values take libplist about 220 MB; the largest real projects hold a small
// part of that, their bulk being pictures (one value each). 64 MiB keeps a hostile file
// at the cap within the 256 MiB a read may take, and still holds a 50 MB project.
const PropertyListCheck::Limits PropertyListCheck::project
    = { "project", 64 * kMiB, kDepth, 2 * 1024 * 1024, kDictionaryEntries };
const PropertyListCheck::Limits PropertyListCheck::menuTemplate
    = { "menu template", 4 * kMiB, kDepth, 256 * 1024, kDictionaryEntries };
// Slideshow templates and compositions are a few hundred bytes of settings.
const PropertyListCheck::Limits PropertyListCheck::slideshowTemplate
    = { "slideshow template", 1 * kMiB, kDepth, 64 * 1024, kDictionaryEntries };
const PropertyListCheck::Limits PropertyListCheck::composition
    = { "composition", 1 * kMiB, kDepth, 64 * 1024, kDictionaryEntries };
const PropertyListCheck::Limits PropertyListCheck::joinerArchive
    = { "joiner archive", 4 * kMiB, kDepth, 256 * 1024, kDictionaryEntries };
// 100 peak values a second as numbers: 1M of them are nearly three hours of sound.
const PropertyListCheck::Limits PropertyListCheck::waveformResult
    = { "waveform result", 16 * kMiB, kDepth, 1024 * 1024, kDictionaryEntries };

QString PropertyListCheck::problem(const QByteArray &data, const Limits &limits)
{
    if (data.isEmpty())
        return QStringLiteral("the %1 is empty").arg(QLatin1String(limits.kind));
    if (data.size() > limits.maxBytes)
        return tooLarge(limits);
    // libplist takes anything that does not start so for XML.
    if (data.startsWith("bplist00"))
        return BinaryWalk(data, limits).problem();
    return xmlProblem(data, limits);
}

QByteArray PropertyListCheck::readFile(const QString &path, const Limits &limits, QString *error)
{
    return BoundedFile::read(path, limits.maxBytes, limits.kind, error);
}

} // namespace Platform
