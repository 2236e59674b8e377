/*
 * Checks that property lists are measured against caps on size, nesting, values and dictionary
 * entries before they become a Value, and that damaged ones are refused with a reason. The
 * builders in the anonymous namespace make binary and XML inputs that sit exactly at a cap or one
 * past it. Those bytes go to PropertyListCheck::problem, where an empty string means accepted, and
 * in part to the KeyedUnarchiver readers, which must return a null Value and the same reason. The
 * last tests work on files: small ones for the size cap, and stored hostile samples run under time
 * and memory bounds.
 */
#include "TestSupport.h"

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <archive/PropertyListCheck.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QList>

#include <utility>

using namespace Platform;

namespace {

// Writes binary property lists object by object, so that a test can make what no writer
// does: containers shared from many places, cycles, damaged tables. References and offsets
// are 4 bytes.
class BinaryList
{
public:
    // Marker 0x10 announces an integer of one byte, so 7 is stored as 10 07.
    static QByteArray integer(int v) { return QByteArray(1, '\x10') + char(v); } // 0..255
    static QByteArray string(const QByteArray &s) { return header(0x5, s.size()) + s; }
    static QByteArray data(const QByteArray &d) { return header(0x4, d.size()) + d; }
    // The elements are stored elsewhere and only their indexes go in here, which is how one object
    // can appear in a list many times.
    static QByteArray array(const QList<int> &refs)
    {
        return header(0xa, refs.size()) + references(refs);
    }
    // Keys and values as object indexes.
    static QByteArray dict(const QList<std::pair<int, int>> &entries)
    {
        // The format wants all key references first and all value references after them, so the
        // pairs are split: {1, 2}, {3, 4} is written as 1 3 2 4.
        QList<int> keys;
        QList<int> values;
        for (const auto &[k, v] : entries) {
            keys << k;
            values << v;
        }
        return header(0xd, entries.size()) + references(keys) + references(values);
    }

    // Its index; objects may refer to indexes added later, or to themselves.
    int add(const QByteArray &object)
    {
        m_objects << object;
        return int(m_objects.size() - 1);
    }
    // Fills a slot reserved with add({}), so that a parent can take its index before its children
    // exist. The index must come from an earlier add.
    void replace(int index, const QByteArray &object) { m_objects[index] = object; }

    // Lays out the magic, the objects, the offset table and a 32-byte trailer, in that order.
    // Counted back from the end of the file, the low bytes of the trailer's numbers are: table
    // position 1, root 9, object count 17; the reference size is at 25 and the offset size at 26.
    // damaged() depends on these places. root is written unchecked.
    QByteArray bytes(int root) const
    {
        QByteArray out("bplist00");
        QList<uint64_t> offsets;
        for (const QByteArray &o : m_objects) {
            // Taken before the object is appended, so it is the position of the object's marker
            // byte from the start of the file. The first is 8, just after the magic.
            offsets << uint64_t(out.size());
            out += o;
        }
        const uint64_t table = uint64_t(out.size());
        for (uint64_t offset : offsets)
            out += bigEndian(offset, 4);
        // Six zero bytes, the two sizes and three numbers of 8 bytes make up the 32 bytes that a
        // reader looks for at the end.
        out += QByteArray(6, '\0');
        out += char(4); // offset size
        out += char(4); // reference size
        out += bigEndian(uint64_t(m_objects.size()), 8);
        out += bigEndian(uint64_t(root), 8);
        out += bigEndian(table, 8);
        return out;
    }

    // Public because the damaged lists forge lengths and offsets with it. It fills from the last
    // byte backwards and drops what does not fit: 300 in 4 bytes is 00 00 01 2c.
    static QByteArray bigEndian(uint64_t v, int bytes)
    {
        QByteArray out(bytes, '\0');
        for (int i = bytes - 1; i >= 0; --i, v >>= 8)
            out[i] = char(v & 0xff);
        return out;
    }

private:
    static QByteArray header(int kind, qsizetype length)
    {
        // The low half of the marker holds lengths 0 to 14. The value 15 says that the length
        // follows as an integer object, here one of 8 bytes (0x13). A list of 3 starts with a3, a
        // list of 16 with af 13 and eight length bytes.
        if (length < 15)
            return QByteArray(1, char(kind << 4 | int(length)));
        return QByteArray(1, char(kind << 4 | 0xf)) + '\x13' + bigEndian(uint64_t(length), 8);
    }
    static QByteArray references(const QList<int> &refs)
    {
        QByteArray out;
        for (int r : refs)
            out += bigEndian(uint64_t(r), 4);
        return out;
    }

    // An object's position here is its index, for references and for the offset table alike, so
    // objects are replaced but not removed.
    QList<QByteArray> m_objects;
};

// Small caps, so that each can be reached exactly.
const PropertyListCheck::Limits kTest = { "test list", 1024 * 1024, 8, 1000, 16 };

// A list of `count` references to one shared integer.
QByteArray sharedIntegers(int count)
{
    // The empty placeholder keeps index 0 for the root, and the integer becomes object 1. The file
    // stores two objects whatever the count, but stands for count + 1 values.
    BinaryList list;
    const int root = list.add({});
    const int one = list.add(BinaryList::integer(1));
    list.replace(root, BinaryList::array(QList<int>(count, one)));
    return list.bytes(root);
}

// Each level a list of `fanOut` references to the one below; integers at the bottom.
QByteArray fanOut(int levels, int fanOut)
{
    // One object is added per level, so the file grows with the number of levels while the values
    // it stands for multiply. fanOut(3, 10) has four objects in 181 bytes and expands to 1111
    // values.
    BinaryList list;
    int below = list.add(BinaryList::integer(7));
    for (int i = 0; i < levels; ++i)
        below = list.add(BinaryList::array(QList<int>(fanOut, below)));
    return list.bytes(below);
}

// `arrays` lists each holding the next, the innermost holding one integer (or nothing).
QByteArray nested(int arrays, bool withValue)
{
    // The loop starts at 1 because the innermost list already exists. An integer inside it counts
    // as one more level: nested(7, true) and nested(8, false) both reach 8 levels, nested(8, true)
    // reaches 9.
    BinaryList list;
    int inner = withValue ? list.add(BinaryList::array({ list.add(BinaryList::integer(1)) }))
                          : list.add(BinaryList::array({}));
    for (int i = 1; i < arrays; ++i)
        inner = list.add(BinaryList::array({ inner }));
    return list.bytes(inner);
}

QByteArray dictionaryOf(int entries)
{
    // The keys differ but the entries share one value object. With 17 entries there are 35 values
    // even if keys are counted, far below the 1000 of kTest, so only the entry cap can refuse the
    // list.
    BinaryList list;
    QList<std::pair<int, int>> items;
    const int value = list.add(BinaryList::integer(0));
    for (int i = 0; i < entries; ++i)
        items << std::pair { list.add(BinaryList::string("k" + QByteArray::number(i))), value };
    return list.bytes(list.add(BinaryList::dict(items)));
}

QByteArray xmlList(const QByteArray &body)
{
    // The body goes in as it stands, so callers pass markup that is already well formed and
    // escaped.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
           "PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">"
        + body + "</plist>";
}

QByteArray xmlNested(int arrays)
{
    // The innermost true is a level of its own: seven arrays reach 8 levels, the same as nested(7,
    // true).
    return xmlList(QByteArray("<array>").repeated(arrays) + "<true/>"
        + QByteArray("</array>").repeated(arrays));
}

QByteArray xmlDictionary(int entries)
{
    QByteArray body = "<dict>";
    for (int i = 0; i < entries; ++i)
        body += "<key>k" + QByteArray::number(i) + "</key><integer>" + QByteArray::number(i)
            + "</integer>";
    return xmlList(body + "</dict>");
}

// A good list of three objects with one byte of its trailer or table replaced.
QByteArray damaged(qsizetype fromEnd, char byte)
{
    // fromEnd is 1 for the last byte and must not exceed the size. sharedIntegers(2) takes 59
    // bytes: 8 of magic, 9 for the list, 2 for the integer, 8 of offset table from position 19,
    // and the 32 of the trailer.
    QByteArray bytes = sharedIntegers(2);
    bytes[bytes.size() - fromEnd] = byte;
    return bytes;
}

} // namespace

// The rows stand on both sides of each cap, the last input that passes and the first that is
// refused, so a check that is off by one in either direction fails here.
TEST(PropertyListCheck, CapsCountSharedReferencesAtEveryUseAndFollowNesting)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *problem; // empty: accepted, and libplist reads it
    };
    // In the XML rows the enclosing array is a value too, so 999 elements make exactly 1000. In
    // the size row the text alone fills 1 MiB and the markup around it takes it over the cap.
    const Case cases[] = {
        // The root and 999 uses of one integer: exactly the cap.
        { "999 shared references", sharedIntegers(999), "" },
        { "1000 shared references", sharedIntegers(1000), "the test list holds more than 1000" },
        // 1 + 5 * (1 + 5 * (1 + 5)) = 156 values from four objects.
        { "a diamond within the cap", fanOut(3, 5), "" },
        // 1 + 10 * (1 + 10 * (1 + 10)) = 1111: a few hundred bytes over the cap.
        { "shared lists of shared lists", fanOut(3, 10), "holds more than 1000 values" },
        { "seven lists and a value", nested(7, true), "" },
        { "eight empty lists", nested(8, false), "" },
        { "eight lists and a value", nested(8, true), "nests deeper than 8 levels" },
        { "16 entries", dictionaryOf(16), "" },
        { "17 entries", dictionaryOf(17), "a dictionary of the test list has more than 16" },
        { "XML, seven lists and a value", xmlNested(7), "" },
        { "XML, eight lists and a value", xmlNested(8), "nests deeper than 8 levels" },
        { "XML, 16 entries", xmlDictionary(16), "" },
        { "XML, 17 entries", xmlDictionary(17), "has more than 16 entries" },
        { "XML, 1000 values", xmlList("<array>" + QByteArray("<true/>").repeated(999) + "</array>"),
            "" },
        { "XML, 1001 values",
            xmlList("<array>" + QByteArray("<true/>").repeated(1000) + "</array>"),
            "holds more than 1000 values" },
        { "XML, over the size cap",
            xmlList("<string>" + QByteArray(1024 * 1024, 'x') + "</string>"),
            "the test list is larger than 1 MiB" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The reader gets the same bytes and caps. A refusal must carry the checker's own words,
        // which ties the two together, and an accepted list must also come out as a Value, so the
        // check cannot pass what the reader then fails on.
        const QString problem = PropertyListCheck::problem(c.bytes, kTest);
        QString error;
        const Value value = KeyedUnarchiver::propertyListValue(c.bytes, kTest, &error);
        if (*c.problem) {
            EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
            EXPECT_TRUE(value.isNull());
            EXPECT_EQ(error, problem);
        } else {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            EXPECT_FALSE(value.isNull()) << error.toStdString();
        }
    }

    // The diamond comes out expanded, as libplist builds it.
    const ValueList bottom(5, Value(7));
    const ValueList middle(5, Value(bottom));
    EXPECT_EQ(KeyedUnarchiver::propertyListValue(fanOut(3, 5), kTest),
        Value(ValueList(5, Value(middle))));
}

TEST(PropertyListCheck, SharedBytesCountAtEveryUse)
{
    // 100 KiB of data used 11 times expands past the 1 MiB cap; used 10 times it fits.
    for (const auto &[uses, refused] : { std::pair { 10, false }, std::pair { 11, true } }) {
        SCOPED_TRACE(uses);
        BinaryList list;
        // The data is stored once, so the file is little more than 100 KiB and passes the plain
        // size cap in both rounds. Only the expanded total, 1000 KiB or 1100 KiB against 1024, can
        // decide.
        const int picture = list.add(BinaryList::data(QByteArray(100 * 1024, 'p')));
        const QByteArray bytes = list.bytes(list.add(BinaryList::array(QList<int>(uses, picture))));
        const QString problem = PropertyListCheck::problem(bytes, kTest);
        EXPECT_EQ(problem.contains("the test list expands to more than 1 MiB"), refused)
            << problem.toStdString();
    }
}

// Only the checker is called here, no reader. The expected fragments tell the causes apart: a
// cycle, a bad reference, a damaged object, a bad trailer.
TEST(PropertyListCheck, DamagedBinaryListsAreRefusedBeforeLibplist)
{
    // add({}) returns 0, and the list put there refers to object 0. The depth cap of 8 would end
    // such a walk as well, but with another reason; the expected text demands that the cycle
    // itself is recognised.
    BinaryList selfHolding;
    selfHolding.replace(selfHolding.add({}), BinaryList::array({ 0 }));
    BinaryList loop; // 0 -> 1 -> 0
    loop.add(BinaryList::array({ 1 }));
    loop.add(BinaryList::array({ 0 }));
    BinaryList pastTheEnd;
    // With one object in the file, 0 is the only valid index.
    pastTheEnd.add(BinaryList::array({ 5 }));
    BinaryList unknownKind;
    unknownKind.add(QByteArray(1, '\x70'));
    BinaryList nullValue;
    nullValue.add(QByteArray(1, '\x00'));
    BinaryList longString;
    // Marker 5e claims 14 bytes where 3 follow. The text starts at position 9 and would end at 23,
    // which is still inside the 48 bytes of the file but past the objects, which end at 12. The
    // bound to test against is therefore the start of the offset table, not the end of the file.
    longString.add(BinaryList::string("abc").replace(0, 1, QByteArray(1, '\x5e')));
    BinaryList hugeLength; // a list claiming 2^40 references
    // At 4 bytes each, 2^40 references would take 4 TiB. The claimed length has to be compared
    // with the room left before anything is sized by it.
    hugeLength.add(QByteArray(1, '\xaf') + '\x13' + BinaryList::bigEndian(uint64_t(1) << 40, 8));

    QByteArray farObject = sharedIntegers(2); // the first offset points into the table
    // Going back over the trailer of 32 bytes and two offsets of 4 gives 59 - 40 = 19, the start
    // of the table. The first offset, that of the list, then becomes 21: inside the file, yet not
    // among the objects.
    const qsizetype table = farObject.size() - 32 - 8;
    farObject.replace(table, 4, BinaryList::bigEndian(uint64_t(table + 2), 4));

    // The damaged() rows in numbers: root 7 where the indexes are 0 and 1; a count of 0; a count
    // byte worth 65536 set to 16, which claims 1048578 objects; a table at 127 in a file of 59
    // bytes. The input too short for a trailer has 28 bytes, fewer than the trailer alone.
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *problem;
    } cases[] = {
        { "a list holding itself", selfHolding.bytes(0), "a value contains itself" },
        { "two lists holding each other", loop.bytes(0), "a value contains itself" },
        { "a reference past the objects", pastTheEnd.bytes(0), "points past the objects" },
        { "an unknown kind of object", unknownKind.bytes(0), "object 0 of the binary" },
        { "a null, which libplist cannot read", nullValue.bytes(0), "is damaged" },
        { "a string longer than the objects", longString.bytes(0), "is damaged" },
        { "a list longer than the objects", hugeLength.bytes(0), "is damaged" },
        { "an object in the offset table", farObject, "lies outside the binary" },
        { "a root past the objects", damaged(9, '\x07'), "has no root object" },
        { "no objects", damaged(17, '\x00'), "has no root object" },
        { "more objects than values allowed", damaged(19, '\x10'), "holds more than 1000" },
        { "the table past the end", damaged(1, '\x7f'), "offset table lies outside" },
        { "offsets of 0 bytes", damaged(26, '\x00'), "invalid field sizes" },
        { "references of 9 bytes", damaged(25, '\x09'), "invalid field sizes" },
        { "too short for a trailer", QByteArray("bplist00") + QByteArray(20, '\0'),
            "not a binary property list" },
        { "empty", QByteArray(), "the test list is empty" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString problem = PropertyListCheck::problem(c.bytes, kTest);
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
    }
    // The control: the list that damaged() starts from passes, so each of those refusals comes
    // from the one byte replaced.
    EXPECT_TRUE(PropertyListCheck::problem(sharedIntegers(2), kTest).isEmpty());
}

// Guards against a check that is too strict for ordinary files. It needs plistutil and python3 on
// the machine that runs it.
TEST(PropertyListCheck, WhatOurWritersAndOthersWritePasses)
{
    // Our archiver, plistutil's conversion of it, and Python's binary and XML writers.
    const QByteArray archive = KeyedArchiver::archivedData(Value(ValueMap {
        { "list", ValueList { 1, 2.5, "three", QByteArray("four") } }, { "flag", true } }));
    ASSERT_FALSE(archive.isEmpty());
    const QString binary = QDir(TestSupport::scratchDir()).filePath("archive.bplist");
    ASSERT_TRUE(TestSupport::writeFile(binary, archive));
    const auto xml = TestSupport::runProgram("plistutil", { "-i", binary, "-f", "xml" });
    ASSERT_EQ(xml.exitCode, 0) << xml.errors.toStdString();
    // Only the output is returned, not the exit code, so the emptiness test in the loop below is
    // what notices an interpreter that printed nothing. The bytes go through sys.stdout.buffer
    // because the binary format is not text.
    const auto python = [](const char *format) {
        return TestSupport::runProgram("python3",
            { "-c",
                QStringLiteral("import plistlib, sys; sys.stdout.buffer.write(plistlib.dumps("
                               "{'a': [1, 'b', b'c', {'d': 1.5}], 'e': True}, fmt=plistlib.%1))")
                    .arg(QLatin1String(format)) })
            .output;
    };
    for (const QByteArray &bytes :
        { archive, xml.output, python("FMT_BINARY"), python("FMT_XML") }) {
        ASSERT_FALSE(bytes.isEmpty());
        // Each of these four sets of caps must let a small list through, whichever program wrote
        // it. The failure message gives the kind of limits and the first 60 bytes, which tell the
        // failing pair.
        for (const PropertyListCheck::Limits *limits :
            { &PropertyListCheck::project, &PropertyListCheck::menuTemplate,
                &PropertyListCheck::joinerArchive, &PropertyListCheck::waveformResult })
            EXPECT_EQ(PropertyListCheck::problem(bytes, *limits), QString())
                << limits->kind << ": " << bytes.left(60).toStdString();
    }
    // Both formats must lead to one and the same Value, although data, for example, is base64 text
    // in XML and raw bytes in the binary form.
    EXPECT_EQ(
        KeyedUnarchiver::propertyListValue(python("FMT_XML"), PropertyListCheck::menuTemplate),
        KeyedUnarchiver::propertyListValue(python("FMT_BINARY"), PropertyListCheck::menuTemplate));
    // Passing the check says nothing about the objects archived inside, so the archive is also
    // decoded once as a keyed one.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveTopLevelObject(archive).isNull());
}

TEST(PropertyListCheck, FilesAreReadOnlyUpToTheCap)
{
    // In order: the name used in messages, the size in bytes, the levels of nesting, the values in
    // all, and the entries of one dictionary.
    const PropertyListCheck::Limits small = { "small list", 1024 * 1024, 8, 1000, 16 };
    const QString atCap = QDir(TestSupport::scratchDir()).filePath("at-cap.plist");
    const QString overCap = QDir(TestSupport::scratchDir()).filePath("over-cap.plist");
    // Sizes of 1048576 and 1048577 bytes, the cap and one past it. The content is no property
    // list, which readFile accepts because it returns bytes without parsing them; further down
    // propertyListValueOfFile refuses the same file for its content.
    ASSERT_TRUE(TestSupport::writeFile(atCap, QByteArray(1024 * 1024, 'x')));
    ASSERT_TRUE(TestSupport::writeFile(overCap, QByteArray(1024 * 1024 + 1, 'x')));

    QString error;
    EXPECT_EQ(PropertyListCheck::readFile(atCap, small, &error).size(), 1024 * 1024);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(PropertyListCheck::readFile(overCap, small, &error).isEmpty());
    EXPECT_EQ(error, "the small list is larger than 1 MiB");
    // A device that never ends is not read at all.
    const TestSupport::Cost cost = TestSupport::costOf(
        [&] { EXPECT_TRUE(PropertyListCheck::readFile("/dev/zero", small, &error).isEmpty()); });
    // A device reports a size of 0, so comparing sizes would not stop this read. The kind of file
    // has to be looked at as well.
    EXPECT_EQ(error, "cannot read /dev/zero: not a regular file");
    EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
    EXPECT_TRUE(PropertyListCheck::readFile(atCap + ".absent", small, &error).isEmpty());
    EXPECT_TRUE(error.startsWith("cannot read")) << error.toStdString();

    // Plain lists read from files the same way.
    EXPECT_TRUE(KeyedUnarchiver::propertyListValueOfFile(overCap, small, &error).isNull());
    EXPECT_EQ(error, "the small list is larger than 1 MiB");
    EXPECT_TRUE(KeyedUnarchiver::propertyListValueOfFile(atCap, small, &error).isNull());
    EXPECT_TRUE(error.startsWith("the small list is not a property list")) << error.toStdString();
    const QString good = QDir(TestSupport::scratchDir()).filePath("good.plist");
    ASSERT_TRUE(TestSupport::writeFile(good, xmlList("<array><integer>3</integer></array>")));
    EXPECT_EQ(
        KeyedUnarchiver::propertyListValueOfFile(good, small, &error), Value(ValueList { 3 }));
    // error still held the refusal of atCap before this call, so a successful read has to clear
    // it.
    EXPECT_TRUE(error.isEmpty());
}

// The hostile property lists that crashed, hung or exhausted libplist, through each reader
// that may meet them: each fails with a reason within the time and memory bounds, and
// nothing is written.
TEST(HostileInput, PropertyListsFailClearlyWithinBounds)
{
    // Plain turns the list into a Value as it stands, Keyed decodes it as an archive of objects.
    enum class Reader { Plain, Keyed };
    const struct
    {
        const char *file;
        Reader reader;
        // Kept by reference, so a row must name limits that outlive the table. The same sample
        // appears under different limits to show that the name and the number in the message
        // follow the limits passed.
        const PropertyListCheck::Limits &limits;
        const char *problem;
    } cases[] = {
        { "F1-plist-deep-xml-200000.plist.gz", Reader::Plain, PropertyListCheck::menuTemplate,
            "the menu template nests deeper than 64 levels" },
        { "F1-plist-deep-xml-200000.plist.gz", Reader::Plain, PropertyListCheck::waveformResult,
            "the waveform result nests deeper than 64 levels" },
        { "F1-plist-deep-xml-200000.plist.gz", Reader::Keyed, PropertyListCheck::project,
            "the project nests deeper than 64 levels" },
        { "F2-bplist-shared-refs-676B.bplist", Reader::Plain, PropertyListCheck::menuTemplate,
            "the menu template holds more than 262144 values" },
        { "F2-bplist-shared-refs-676B.bplist", Reader::Keyed, PropertyListCheck::project,
            "the project holds more than 2097152 values" },
        { "F2-bplist-shared-refs-1279B.bplist", Reader::Plain, PropertyListCheck::waveformResult,
            "the waveform result holds more than 1048576 values" },
        { "F2-bplist-shared-refs-1279B.bplist", Reader::Keyed, PropertyListCheck::project,
            "the project holds more than 2097152 values" },
        { "F4-bplist-deep-100000.bplist.gz", Reader::Plain, PropertyListCheck::menuTemplate,
            "the menu template nests deeper than 64 levels" },
        { "F4-bplist-deep-100000.bplist.gz", Reader::Plain, PropertyListCheck::waveformResult,
            "the waveform result nests deeper than 64 levels" },
        { "F4-bplist-deep-100000.bplist.gz", Reader::Keyed, PropertyListCheck::project,
            "the project nests deeper than 64 levels" },
        { "F9-archive-nsdate-1e300.bplist", Reader::Keyed, PropertyListCheck::project,
            "a date is out of range (1e+300 s)" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as " + c.limits.kind);
        const QString path = TestSupport::badInput(QLatin1String(c.file));
        ASSERT_FALSE(path.isEmpty());
        // Taken after badInput has returned, so the comparison at the end covers the reading
        // alone.
        const QStringList before = TestSupport::treeOf(TestSupport::scratchDir());
        Value value;
        QString error;
        // Reading the file and decoding it are measured together, so the bounds hold for the whole
        // path from disk to refusal.
        const TestSupport::Cost cost = TestSupport::costOf([&] {
            // Reading must succeed, so that the refusal comes from the decoding step. An ASSERT in
            // a lambda leaves only the lambda: the test goes on, and the comparison of error below
            // then fails as well.
            const QByteArray bytes = PropertyListCheck::readFile(path, c.limits, &error);
            ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
            value = c.reader == Reader::Plain
                ? KeyedUnarchiver::propertyListValue(bytes, c.limits, &error)
                : KeyedUnarchiver::unarchiveTopLevelObject(bytes, {}, c.limits, &error);
        });
        EXPECT_TRUE(value.isNull());
        // Compared whole, unlike the fragments in the tests above, which fixes the wording, the
        // name and the number of the cap. The date row is refused for its value and not for a cap.
        EXPECT_EQ(error, QLatin1String(c.problem));
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
        EXPECT_EQ(TestSupport::treeOf(TestSupport::scratchDir()), before);
    }
}

// A keyed list of 100,000 and 200,000 references: walked in order, not by index (which is
// quadratic on lists libplist parsed), it reads in a fraction of the bound.
TEST(HostileInput, LongKeyedListsReadInLinearTime)
{
    // Both lengths are held to the same bounds. Twice the references cost linear work twice the
    // time but quadratic work four times, so the longer list is the one that would show it first.
    for (const auto &[file, count] : { std::pair { "F3-keyed-array-100k-refs.bplist.gz", 100000u },
             std::pair { "F3-keyed-array-200k-refs.bplist.gz", 200000u } }) {
        SCOPED_TRACE(file);
        const QString path = TestSupport::badInput(QLatin1String(file));
        ASSERT_FALSE(path.isEmpty());
        Value value;
        QString error;
        const TestSupport::Cost cost = TestSupport::costOf([&] {
            value = KeyedUnarchiver::unarchiveTopLevelObject(
                TestSupport::readFile(path), {}, PropertyListCheck::project, &error);
        });
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // An ASSERT, because back() needs a list that is not empty. Checking the last element as
        // well as the count shows that the walk got to the end with its values intact.
        ASSERT_EQ(value.toList().size(), count);
        EXPECT_EQ(value.toList().back(), Value("x"));
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
    }
}
