/*
 * Tests access to an object's fields by name, and the keyed archives and plain property lists
 * built on the same boxed values. Shape is the sample object: its key-value table drives reading
 * and writing by key as well as encoding and decoding, and it must be registered before it can be
 * archived. Values go through the archiver to bytes and back through the unarchiver, which reports
 * failure by a null value and an error text. Damaged bytes and archives crafted by a Python script
 * cover input that the archiver would not produce, and a large project shows that the limits leave
 * room for real work.
 */
#include "TestSupport.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <archive/Object.h>
#include <archive/PropertyListCheck.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QList>

using namespace Platform;

namespace {

// A small archivable class that archives every key of its key-value table.
class Shape : public Object
{
public:
    // The table is built once, on first use, and starts from the base class's table, so inherited
    // keys are kept. Encoding and decoding both walk it, so a field added here is archived without
    // further code. The area goes through its getter and setter, the others directly to their
    // members.
    const KeyValueTable &keyValueTable() const override
    {
        static const KeyValueTable table
            = KeyValueTable(&Object::keyValueTable())
                  .field<Shape>("name", &Shape::name)
                  .field<Shape>("sides", &Shape::sides)
                  .field<Shape>("scale", &Shape::scale)
                  .field<Shape>("filled", &Shape::filled)
                  .field<Shape>("frame", &Shape::frame)
                  .field<Shape>("tags", &Shape::tags)
                  .field<Shape>("next", &Shape::next)
                  .field<Shape>("owner", &Shape::owner)
                  .field<Shape>("parts", &Shape::parts)
                  .property<Shape>("area", &Shape::area, [](Shape &s, double a) { s.setArea(a); });
        return table;
    }
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        for (const QString &key : keyValueTable().keys())
            coder.encodeObject(key, valueForKey(key));
    }
    // A key missing from the archive leaves the member at its default. A value that is present but
    // of the wrong kind fails the archive instead of being skipped.
    void initWithCoder(KeyedUnarchiver &coder) override
    {
        for (const QString &key : keyValueTable().keys()) {
            if (coder.containsValueForKey(key) && !setValueForKey(key, coder.decodeObject(key)))
                coder.fail(QStringLiteral("bad value for ") + key);
        }
    }

    double area() const { return m_area; }
    void setArea(double a) { m_area = a; }

    QString name = QStringLiteral("untitled");
    int sides = 3;
    float scale = 1.0f;
    bool filled = false;
    QRectF frame;
    QStringList tags;
    std::shared_ptr<Shape> next;
    // Weak, because a part points back to the shape that holds it in next or parts; with a strong
    // pointer the two would keep each other alive and never be freed.
    std::weak_ptr<Shape> owner;
    QList<std::shared_ptr<Shape>> parts;

private:
    double m_area = 0;
};

// Runs during static initialisation, before the tests start. The archive stores the name given
// here and not the C++ name, so lists of allowed classes must say PTShape.
const bool shapeRegistered
    = ClassRegistry::add<Shape>(QStringLiteral("PTShape"), QStringLiteral("NSObject"));

} // namespace

TEST(KeyValueAccess, ReadsAndWritesByNameWithBoxedNumbers)
{
    Shape s;
    EXPECT_EQ(s.valueForKey("sides"), Value(3));
    EXPECT_TRUE(s.setValueForKey("sides", Value(7.9))); // unboxing truncates
    EXPECT_EQ(s.sides, 7);
    EXPECT_TRUE(s.setValueForKey("filled", Value(1)));
    EXPECT_TRUE(s.filled);
    EXPECT_TRUE(s.setValueForKey("area", Value(2.5)));
    EXPECT_DOUBLE_EQ(s.area(), 2.5);
    // A rectangle is boxed as text, origin first and then size: x 1, y 2, width 30, height 40.
    // Reading the key gives back the same text.
    EXPECT_TRUE(s.setValueForKey("frame", Value("{{1, 2}, {30, 40}}")));
    EXPECT_EQ(s.frame, QRectF(1, 2, 30, 40));
    EXPECT_EQ(s.valueForKey("frame"), Value("{{1, 2}, {30, 40}}"));
}

TEST(KeyValueAccess, NullForAScalarIsZeroAndWrongKindsAreRefused)
{
    Shape s;
    s.sides = 9;
    EXPECT_TRUE(s.setValueForKey("sides", Value()));
    EXPECT_EQ(s.sides, 0);

    // Each pair has the wrong kind for its key: text for an int, a number for a string, a list for
    // an object, a list holding a number where strings are needed, and a key the table does not
    // have. A fresh Shape is used for each, so the defaults checked afterwards show that a refused
    // write changes nothing.
    const struct
    {
        const char *key;
        Value value;
    } refused[] = {
        { "sides", Value("four") },
        { "name", Value(4) },
        { "next", Value(ValueList {}) },
        { "tags", Value(ValueList { Value(1) }) },
        { "no such key", Value(1) },
    };
    for (const auto &c : refused) {
        Shape t;
        EXPECT_FALSE(t.acceptsValueForKey(c.key, c.value)) << c.key;
        EXPECT_FALSE(t.setValueForKey(c.key, c.value)) << c.key;
        EXPECT_EQ(t.sides, 3);
        EXPECT_EQ(t.name, "untitled");
        EXPECT_TRUE(t.tags.isEmpty());
    }
    // Reading an unknown key answers null, while writing to one is refused with false.
    EXPECT_TRUE(s.valueForKey("no such key").isNull());
}

TEST(KeyedArchive, RoundTripKeepsValuesSharingAndCycles)
{
    auto root = std::make_shared<Shape>();
    auto shared = std::make_shared<Shape>();
    shared->name = "shared";
    shared->owner = root; // back-link: a cycle through a weak reference
    root->name = QString::fromUtf8("Wédding ✓");
    root->sides = -42;
    root->scale = 0.5f;
    root->filled = true;
    root->frame = QRectF(0, 0, 720, 480);
    // The repeated tag shows that a list keeps its order and its duplicates.
    root->tags = { "a", "b", "a" };
    // The same object is used three times, twice here and once in next. After reading, the three
    // places must again point to one object and not to equal copies.
    root->parts = { shared, shared };
    root->next = shared;

    // Values that are easily lost: a count that does not fit in 32 bits, a time with a half
    // second, bytes that begin with a zero, and a null. The bytes are given with their length,
    // since a length taken from the text would end at the first zero.
    ValueMap map { { "count", Value(int64_t(1) << 40) },
        { "when", Value(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 500), Qt::UTC)) },
        { "bytes", Value(QByteArray("\x00\x01\xff", 3)) }, { "nothing", Value() },
        { "shape", Value(root) } };

    QString error;
    const QByteArray data = KeyedArchiver::archivedData(Value(map), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();

    const Value back = KeyedUnarchiver::unarchiveTopLevelObject(data, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // This is a reference into back, which must stay alive as long as m is used.
    const ValueMap &m = back.toMap();
    EXPECT_EQ(m.at("count").toInt64(), int64_t(1) << 40);
    EXPECT_EQ(m.at("when").toDate(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 500), Qt::UTC));
    EXPECT_EQ(m.at("bytes").toData(), QByteArray("\x00\x01\xff", 3));
    // The null keeps its entry: at() throws for a missing key, so this also shows that the key was
    // written.
    EXPECT_TRUE(m.at("nothing").isNull());

    auto r = m.at("shape").toObject<Shape>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, root->name);
    EXPECT_EQ(r->sides, -42);
    EXPECT_FLOAT_EQ(r->scale, 0.5f);
    EXPECT_TRUE(r->filled);
    EXPECT_EQ(r->frame, QRectF(0, 0, 720, 480));
    EXPECT_EQ(r->tags, root->tags);
    ASSERT_EQ(r->parts.size(), 2);
    EXPECT_EQ(r->parts[0], r->parts[1]); // one object, written once
    EXPECT_EQ(r->next, r->parts[0]);
    // The weak owner can be locked only while something holds the root strongly, which r does
    // here.
    EXPECT_EQ(r->parts[0]->owner.lock(), r); // the cycle comes back to the same object
}

TEST(KeyedArchive, UnregisteredClassFailsTheArchive)
{
    // Never registered, so the archiver has no name to store for it. It sits inside a list to show
    // that one such object fails the whole archive, with empty data, rather than leaving a hole in
    // the list.
    class Stranger : public Object
    {
    };
    QString error;
    const QByteArray data = KeyedArchiver::archivedData(
        Value(ValueList { Value(std::make_shared<Stranger>()) }), &error);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(KeyedUnarchive, BadBytesFailCleanly)
{
    const QByteArray good = KeyedArchiver::archivedData(Value(ValueList { Value("x") }));
    // No bytes, plain text, an archive cut in half, its first eight bytes, and the binary property
    // list mark followed by 200 bytes of 0xff, where nothing but the mark looks right.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a plist at all"),
        good.left(good.size() / 2),
        good.left(8),
        QByteArray("bplist00") + QByteArray(200, '\xff'),
    };
    for (const QByteArray &bytes : cases) {
        QString error;
        const Value v = KeyedUnarchiver::unarchiveTopLevelObject(bytes, &error);
        EXPECT_TRUE(v.isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(KeyedUnarchive, DamagedArchivesNeverCrash)
{
    auto shape = std::make_shared<Shape>();
    auto part = std::make_shared<Shape>();
    part->owner = shape;
    shape->parts = { part, part };
    shape->tags = { "x", "y" };
    const QByteArray good
        = KeyedArchiver::archivedData(Value(ValueMap { { "s", Value(shape) }, { "n", Value(3) } }));
    ASSERT_FALSE(good.isEmpty());

    // Deterministic single- and double-byte damage over the whole file; each result
    // either decodes or fails, and neither may crash (run under the address sanitizer).
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        // Even rounds change one byte, odd rounds two. The new byte comes from the higher bits of
        // the generator, because the low bits of such a generator repeat after a short period. It
        // may happen to equal the old byte, and such a round then reads an intact archive.
        const int flips = 1 + round % 2;
        for (int f = 0; f < flips; ++f)
            bad[qsizetype(next() % uint32_t(bad.size()))] = char(next() >> 16);
        QString error;
        KeyedUnarchiver::unarchiveTopLevelObject(bad, &error);
    }
    part->owner.reset();
}

TEST(KeyedUnarchive, AllowedClassesLimitWhatIsMade)
{
    auto root = std::make_shared<Shape>();
    root->next = std::make_shared<Shape>();
    const QByteArray data = KeyedArchiver::archivedData(Value(ValueList { root, "text" }));
    ASSERT_FALSE(data.isEmpty());

    // The string in the list needs no permission of its own; the set names the classes of archived
    // objects such as PTShape.
    EXPECT_EQ(KeyedUnarchiver::unarchiveTopLevelObject(data, { "PTShape" }).toList().size(), 2u);
    QString error;
    // One class outside the set fails the whole archive: the result is null, not a list with the
    // string alone.
    EXPECT_TRUE(KeyedUnarchiver::unarchiveTopLevelObject(data, { "PTOther" }, &error).isNull());
    EXPECT_EQ(error, "class PTShape is not expected here");
    EXPECT_FALSE(KeyedUnarchiver::unarchiveTopLevelObject(data, {}).isNull()); // no limit
}

TEST(PropertyList, PlainListsAreReadAsValues)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>list</key><array><integer>7</integer><real>0.5</real><true/><string>s</string></array>
<key>bytes</key><data>AAH/</data>
<key>inner</key><dict><key>k</key><string>v</string></dict>
</dict></plist>)";
    const Value value = KeyedUnarchiver::propertyListValue(xml);
    // The data element is base64: AAH/ stands for the three bytes 00 01 ff. Whole numbers, reals,
    // booleans and strings must each come back as their own kind for the two values to be equal.
    const ValueMap expected { { "list", ValueList { 7, 0.5, true, "s" } },
        { "bytes", QByteArray("\x00\x01\xff", 3) }, { "inner", ValueMap { { "k", "v" } } } };
    EXPECT_EQ(value, Value(expected));

    // The binary form, and bytes that are no plain list (a keyed archive holds references).
    const TestSupport::ProgramResult binary = TestSupport::runProgram("python3",
        { "-c",
            "import plistlib, sys; sys.stdout.buffer.write("
            "plistlib.dumps({'a': [1, 'b']}, fmt=plistlib.FMT_BINARY))" });
    // Needs python3 with its plistlib on the machine; stopping here keeps a missing program from
    // looking like a reading error below.
    ASSERT_EQ(binary.exitCode, 0);
    EXPECT_EQ(KeyedUnarchiver::propertyListValue(binary.output),
        Value(ValueMap { { "a", ValueList { 1, "b" } } }));
    const QByteArray archive = KeyedArchiver::archivedData(Value("x"));
    // The last of these starts as a proper list, but the key has no value and the dict is never
    // closed.
    for (const QByteArray &bad : { QByteArray(), QByteArray("garbage"), archive,
             QByteArray("<plist><dict><key>a</key></plist>") })
        EXPECT_TRUE(KeyedUnarchiver::propertyListValue(bad).isNull()) << bad.toStdString();
}

namespace {

// Keyed archives made with Python's plistlib into a folder, one file per name: what our
// archiver never writes.
const char *kCraftArchives = R"(
import math, plistlib, sys
from plistlib import UID
out = sys.argv[1]
def archive(name, objects):
    with open(out + '/' + name, 'wb') as f:
        f.write(plistlib.dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
            '$top': {'root': UID(1)}, '$objects': objects}, fmt=plistlib.FMT_BINARY))
array = {'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']}
date = {'$classname': 'NSDate', '$classes': ['NSDate', 'NSObject']}
# 1000 uses of a list of 1000 uses of a list of 1000 strings: a billion values.
archive('shared-lists', ['$null', {'$class': UID(2), 'NS.objects': [UID(3)] * 1000}, array,
    {'$class': UID(2), 'NS.objects': [UID(4)] * 1000},
    {'$class': UID(2), 'NS.objects': [UID(5)] * 1000}, 'x'])
# The same with nulls, which make values too.
archive('shared-nulls', ['$null', {'$class': UID(2), 'NS.objects': [UID(3)] * 1000}, array,
    {'$class': UID(2), 'NS.objects': [UID(4)] * 1000},
    {'$class': UID(2), 'NS.objects': [UID(0)] * 1000}])
# A list used twice inside another: read, and both uses equal.
archive('shared-twice', ['$null', {'$class': UID(2), 'NS.objects': [UID(3), UID(3)]}, array,
    {'$class': UID(2), 'NS.objects': [UID(4), UID(4)]}, 'y'])
for name, seconds in [('nan', math.nan), ('inf', math.inf), ('-inf', -math.inf),
        ('1e300', 1e300), ('-1e300', -1e300), ('3.2e11', 3.2e11), ('-3.2e11', -3.2e11),
        ('3.1e11', 3.1e11), ('0', 0.0), ('-978307200', -978307200.0), ('0.25', 0.25)]:
    archive('date' + name, ['$null', {'$class': UID(2), 'NS.time': seconds}, date])
)";

// Makes the folder afresh and runs the script on each call, then returns the folder's path. EXPECT
// is used because the ASSERT macros return without a value and so cannot stand in a function that
// returns one.
QString craftedArchives()
{
    const QString dir = TestSupport::freshFolder("crafted-archives");
    const auto made = TestSupport::runProgram("python3", { "-c", kCraftArchives, dir });
    EXPECT_EQ(made.exitCode, 0) << made.errors.toStdString();
    return dir;
}

} // namespace

TEST(KeyedUnarchive, SharedListsCountAtEveryUse)
{
    const QString dir = craftedArchives();
    // Each list is stored once, so the files are small, but reading them as values multiplies the
    // uses: 1000 * 1000 * 1000. One middle list alone stands for a million leaves, so the limit of
    // 2097152 (2 * 1024 * 1024) is passed after a tiny part of the whole. Time and memory are
    // measured as well, since an error that came only after the full expansion would be too late.
    for (const char *name : { "shared-lists", "shared-nulls" }) {
        SCOPED_TRACE(name);
        QString error;
        Value value;
        const TestSupport::Cost cost = TestSupport::costOf([&] {
            value = KeyedUnarchiver::unarchiveTopLevelObject(
                TestSupport::readFile(dir + "/" + name), &error);
        });
        EXPECT_TRUE(value.isNull());
        EXPECT_EQ(error, "the archive expands to more than 2097152 values");
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
    }
    QString error;
    const Value twice = KeyedUnarchiver::unarchiveTopLevelObject(
        TestSupport::readFile(dir + "/shared-twice"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Sharing by itself is no error: this archive stands for two lists of two strings, far below
    // the limit, and both uses read as equal lists.
    const Value inner(ValueList { "y", "y" });
    EXPECT_EQ(twice, Value(ValueList { inner, inner }));
}

// Archived dates are seconds from 2001; one out of range fails the archive instead of
// being converted to an integer beyond its range.
TEST(KeyedUnarchive, DatesOutOfRangeFailTheArchive)
{
    const QString dir = craftedArchives();
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    // The texts are also the ends of the file names, so they must be spelled as in the script. The
    // limit lies between 3.1e11 seconds, about 9800 years, and 3.2e11, about 10100 years. NaN
    // needs its own case because each ordered comparison with it is false, so a test for too small
    // or too large would not catch it. The value -978307200 is the 11323 days from 1970 to 2001
    // times 86400, and 0.25 shows that fractions of a second are kept.
    const struct
    {
        const char *seconds;
        QDateTime date; // invalid: the archive fails
    } cases[] = {
        { "nan", {} },
        { "inf", {} },
        { "-inf", {} },
        { "1e300", {} },
        { "-1e300", {} },
        { "3.2e11", {} }, // beyond ten thousand years
        { "-3.2e11", {} },
        { "3.1e11", reference.addSecs(310000000000) },
        { "0", reference },
        { "-978307200", QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC) },
        { "0.25", reference.addMSecs(250) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        QString error;
        const Value value = KeyedUnarchiver::unarchiveTopLevelObject(
            TestSupport::readFile(dir + "/date" + c.seconds), &error);
        if (c.date.isValid()) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(value.toDate(), c.date);
        } else {
            EXPECT_TRUE(value.isNull());
            // Only the beginning is compared, so the message may go on after it.
            EXPECT_TRUE(error.startsWith("a date is out of range")) << error.toStdString();
        }
    }
}

// The caps are for hostile files, not big ones: a project of 50 MB, most of it pictures
// embedded as data beside thousands of small objects, reads back whole.
TEST(KeyedUnarchive, ProjectSizedArchiveStillReads)
{
    // A noise picture compresses badly, as photographs do: about 190 KB as PNG.
    QImage noise(220, 220, QImage::Format_RGB32);
    uint32_t seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(noise.save(&buffer, "PNG"));
    }
    ValueList pictures;
    // The count follows from the size the encoder reached, so the total does not depend on how
    // well it compresses. A PNG of 200000 bytes would give 52000000 / 200000 + 1 = 261 pictures.
    // The 1 makes up for the rounding down, so the pictures alone come to more than 52000000
    // bytes.
    const int pictureCount = int(52 * 1000 * 1000 / png.size()) + 1;
    for (int i = 0; i < pictureCount; ++i) {
        QByteArray picture = png;
        // Without a difference, equal pictures could be stored once and the archive would be far
        // smaller than intended. The digits come after the end of the PNG, where the decoder no
        // longer looks, so the picture still decodes.
        picture.append(QByteArray::number(i)); // each its own bytes
        auto shape = std::make_shared<Shape>();
        shape->name = QStringLiteral("slide %1").arg(i);
        shape->tags = { "photo", QString::number(i % 12) };
        ValueMap entry;
        entry["picture"] = picture;
        entry["shape"] = Value(shape);
        entry["when"] = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i);
        pictures.push_back(std::move(entry));
    }
    ValueList notes(20000);
    for (int i = 0; i < 20000; ++i) {
        ValueMap note;
        note["text"] = QStringLiteral("note %1").arg(i);
        note["n"] = i;
        notes[size_t(i)] = Value(std::move(note));
    }
    ValueMap project;
    project["pictures"] = std::move(pictures);
    project["notes"] = std::move(notes);

    QString error;
    const QByteArray archive = KeyedArchiver::archivedData(Value(std::move(project)), &error);
    // Guards the purpose of the test: a smaller archive would pass below without coming near the
    // limits. A failed archive is caught here too, since its data is empty.
    ASSERT_GT(archive.size(), 50 * 1000 * 1000) << error.toStdString();
    const QString path = QDir(TestSupport::scratchDir()).filePath("big.project");
    ASSERT_TRUE(TestSupport::writeFile(path, archive));

    // The file goes through the size and structure check for projects first and is then decoded,
    // so the limits of both steps are tried on the same bytes. The sizes must match, because a
    // refused file would give fewer bytes.
    const QByteArray read = PropertyListCheck::readFile(path, PropertyListCheck::project, &error);
    ASSERT_EQ(read.size(), archive.size()) << error.toStdString();
    const Value back = KeyedUnarchiver::unarchiveTopLevelObject(read, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const ValueList &readPictures = back.toMap().at("pictures").toList();
    ASSERT_EQ(readPictures.size(), size_t(pictureCount));
    // The first, middle and last pictures stand for the rest, which saves decoding hundreds of
    // images. Each is compared both as bytes, with its own number at the end, and as a decoded
    // image.
    for (int i : { 0, pictureCount / 2, pictureCount - 1 }) {
        const ValueMap &entry = readPictures[size_t(i)].toMap();
        EXPECT_EQ(entry.at("picture").toData(), png + QByteArray::number(i));
        EXPECT_EQ(QImage::fromData(entry.at("picture").toData(), "PNG"), noise);
        EXPECT_EQ(entry.at("shape").toObject<Shape>()->name, QStringLiteral("slide %1").arg(i));
    }
    EXPECT_EQ(back.toMap().at("notes").toList().size(), 20000u);
    // The last note is read as well as the count, so a list that was cut short or shifted would
    // show.
    EXPECT_EQ(back.toMap().at("notes").toList()[19999].toMap().at("text"), Value("note 19999"));
}
