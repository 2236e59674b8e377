/*
 * Saves small object trees through CodingBase, loads them back and compares, and has outside
 * programs read the archive too. CVNote supplies the data: its key list says what is archived and
 * its key-value table says which field each key stands for. The class is registered before the
 * tests run, so that it can be made from its name. Later tests load damaged archives and write to
 * places that refuse it; there the call must return false, and the receiver or the old file must
 * stay as it was.
 */
#include <core/CodingBase.h>

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

// Carries a text, two numbers, a list of objects, a strong reference and a weak one, so that a
// single tree covers all these kinds of field. Each key in allCoderKeys has its entry in the table
// under the same name; the two have to be kept in step.
class CVNote : public CodingBase
{
public:
    // The order counts as well: a test compares the archive's top keys with this list as it
    // stands.
    QStringList allCoderKeys() const override
    {
        return { "title", "count", "ratio", "items", "link", "parent" };
    }
    const Platform::KeyValueTable &keyValueTable() const override
    {
        // Built once, on the first call, and shared by all objects of the class. It extends the
        // base class's table; the qualified call is needed because a plain keyValueTable() would
        // come back into this function while the static is still being built.
        static const Platform::KeyValueTable table
            = Platform::KeyValueTable(&CodingBase::keyValueTable())
                  .field<CVNote>("title", &CVNote::title)
                  .field<CVNote>("count", &CVNote::count)
                  .field<CVNote>("ratio", &CVNote::ratio)
                  .field<CVNote>("items", &CVNote::items)
                  .field<CVNote>("link", &CVNote::link)
                  .field<CVNote>("parent", &CVNote::parent);
        return table;
    }

    // The defaults of title, count and ratio are neither empty nor zero, so a test can tell a
    // field that was left alone from one that was cleared.
    QString title = QStringLiteral("default title");
    int count = 5;
    double ratio = 1.5;
    QList<std::shared_ptr<CVNote>> items;
    std::shared_ptr<CVNote> link;
    // Weak, so that a child pointing back at its parent does not keep it alive and the pair does
    // not own each other in a circle.
    std::weak_ptr<CVNote> parent;
};

// The constant exists for its initialiser, which registers the class before main runs. The second
// name is the parent class and turns up in the archive's class chain: CVNote, CodingBase,
// NSObject.
const bool noteRegistered
    = Platform::ClassRegistry::add<CVNote>(QStringLiteral("CVNote"), QStringLiteral("CodingBase"));

QString scratch(const QString &name)
{
    return TestSupport::scratchDir() + QStringLiteral("/") + name;
}

// One child is reached three ways, twice through items and once through link, so sharing can be
// checked after a save. The child's weak parent is the root, which lives only as long as the
// caller keeps the returned pointer.
std::shared_ptr<CVNote> sampleTree()
{
    auto root = std::make_shared<CVNote>();
    auto child = std::make_shared<CVNote>();
    child->title = "child";
    child->parent = root;
    root->title = "root";
    root->count = -7;
    root->ratio = 0.25;
    root->items = { child, child };
    root->link = child;
    return root;
}

// Reads an archive with Python's plistlib and reports its top keys and what the
// references lead to, so the archive is judged by a reader we did not write.
const char *kInspect = R"PY(
import json, plistlib, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
objs = a['$objects']
def res(u): return objs[u.data]
out = {'archiver': a['$archiver'], 'null': objs[0], 'top': list(a['$top'].keys())}
top = a['$top']
out['title'] = res(top['title'])
out['count'] = res(top['count'])
items = res(top['items'])
out['itemsClass'] = res(items['$class'])['$classname']
kids = [res(u) for u in items['NS.objects']]
out['sameChild'] = items['NS.objects'][0].data == items['NS.objects'][1].data == top['link'].data
out['childClass'] = res(kids[0]['$class'])['$classes']
out['childTitle'] = res(kids[0]['title'])
out['parentIsNull'] = top['parent'].data == 0
print(json.dumps(out))
)PY";

// Writes the damaged and hostile archives the loader must refuse.
const char *kCraft = R"PY(
import os, plistlib, sys
UID = plistlib.UID
d = sys.argv[1]
def arch(top, objs):
    return plistlib.dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
                           '$top': top, '$objects': objs}, fmt=plistlib.FMT_BINARY)
def put(name, data):
    open(os.path.join(d, name), 'wb').write(data)
arr = {'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']}
put('unknown-class', arch({'title': UID(3), 'link': UID(1)},
    ['$null', {'$class': UID(2), 'title': UID(3)},
     {'$classname': 'EvilClass', '$classes': ['EvilClass', 'NSObject']}, 'evil']))
put('wrong-type', arch({'title': UID(1), 'count': UID(2)}, ['$null', 'good title', 'not a number']))
put('wrong-element', arch({'title': UID(1), 'items': UID(2)},
    ['$null', 'good title', {'$class': UID(3), 'NS.objects': [UID(1)]}, arr]))
put('uid-out-of-range', arch({'title': UID(99)}, ['$null']))
put('class-out-of-range', arch({'link': UID(1)}, ['$null', {'$class': UID(50)}]))
put('not-an-archive', plistlib.dumps({'title': 'x'}, fmt=plistlib.FMT_BINARY))
put('self-containing', arch({'items': UID(1)},
    ['$null', {'$class': UID(2), 'NS.objects': [UID(1)]}, arr]))
n = 2000
objs = ['$null', arr] + [{'$class': UID(1), 'NS.objects': [UID(i + 3)]} for i in range(n)] + ['end']
put('too-deep', arch({'items': UID(2)}, objs))
good = arch({'title': UID(1)}, ['$null', 'fine'])
put('truncated', good[:len(good) // 2])
put('text', b'just some text\n')
)PY";

// Expects the values set just before the load. They catch a load that stores some keys before it
// fails on another: "wrong-type" holds a usable title next to a count that is text, and the title
// must still be "kept".
void expectUntouched(const CVNote &n)
{
    EXPECT_EQ(n.title, "kept");
    EXPECT_EQ(n.count, 99);
    EXPECT_TRUE(n.items.isEmpty());
    EXPECT_FALSE(n.link);
}

} // namespace

TEST(CodingBase, ArchiveOpensInPlistlibAndPlistutil)
{
    const QString path = scratch("inspect/note.archive");
    ASSERT_TRUE(sampleTree()->writeToFile(path, false));

    const auto py = TestSupport::runProgram("python3", { "-c", kInspect, path });
    ASSERT_EQ(py.exitCode, 0) << py.errors.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(py.output).object();
    EXPECT_EQ(o["archiver"].toString(), "NSKeyedArchiver");
    EXPECT_EQ(o["null"].toString(), "$null");
    QStringList top;
    for (const auto &k : o["top"].toArray())
        top << k.toString();
    EXPECT_EQ(top, CVNote().allCoderKeys());
    EXPECT_EQ(o["title"].toString(), "root");
    EXPECT_EQ(o["count"].toInt(), -7);
    EXPECT_EQ(o["itemsClass"].toString(), "NSArray");
    // The script compares object numbers, not contents: both entries of items and link name the
    // same entry, so the child is stored once.
    EXPECT_TRUE(o["sameChild"].toBool());
    EXPECT_EQ(o["childClass"].toArray(), QJsonArray({ "CVNote", "CodingBase", "NSObject" }));
    EXPECT_EQ(o["childTitle"].toString(), "child");
    // Number 0 is the "$null" entry. The root has no parent, and the key is written as null rather
    // than left out.
    EXPECT_TRUE(o["parentIsNull"].toBool());

    // A second reader, which turns the binary archive into XML, where the names can be searched
    // for as plain text.
    const auto xml = TestSupport::runProgram("plistutil", { "-i", path, "-o", "-" });
    ASSERT_EQ(xml.exitCode, 0) << xml.errors.toStdString();
    EXPECT_TRUE(xml.output.contains("NSKeyedArchiver"));
    EXPECT_TRUE(xml.output.contains("CVNote"));
}

TEST(CodingBase, SaveAndLoadKeepSharingAndCycles)
{
    const QString path = scratch("roundtrip/deeper/folders/note.archive");
    ASSERT_TRUE(sampleTree()->writeToFile(path, true)); // creates the missing folders

    CVNote back;
    ASSERT_TRUE(back.loadWithContentsOfFile(path));
    EXPECT_EQ(back.title, "root");
    EXPECT_EQ(back.count, -7);
    EXPECT_DOUBLE_EQ(back.ratio, 0.25);
    ASSERT_EQ(back.items.size(), 2);
    // Pointers are compared, not contents: a child stored once must be made once.
    EXPECT_EQ(back.items[0], back.items[1]);
    EXPECT_EQ(back.link, back.items[0]);
    EXPECT_EQ(back.items[0]->title, "child");
    // The child's back-link pointed at the saved root, an object that is not itself
    // archived (the top level is its keys), so it comes back empty.
    EXPECT_TRUE(back.items[0]->parent.expired());
}

TEST(CodingBase, CycleThroughArchivedObjectsComesBackAsOneObject)
{
    // The object that is saved is not itself archived, only its keys, so a cycle through it could
    // not come back. The holder stays outside; a and b lie below it and are both archived as
    // objects.
    auto holder = std::make_shared<CVNote>();
    auto a = std::make_shared<CVNote>();
    auto b = std::make_shared<CVNote>();
    a->title = "a";
    b->title = "b";
    a->link = b;
    b->parent = a;
    b->link = a; // a strong cycle: a → b → a
    holder->link = a;
    const QString path = scratch("cycle.archive");
    ASSERT_TRUE(holder->writeToFile(path, true));
    a->link.reset(); // break the cycle we made so the test does not leak

    CVNote back;
    ASSERT_TRUE(back.loadWithContentsOfFile(path));
    // Stops here if a link is missing, since the next lines follow these pointers.
    ASSERT_TRUE(back.link && back.link->link);
    // back.link is a and its link is b; the link of b must lead to that same a, not to a second
    // copy.
    EXPECT_EQ(back.link->link->link, back.link);
    EXPECT_EQ(back.link->link->parent.lock(), back.link);
    // The loaded pair own each other in a circle like the saved one, so it has to be broken too or
    // it would never be freed.
    back.link->link->link.reset();
}

TEST(CodingBase, MissingKeysKeepDefaultsAndNoKeysArchiveNothing)
{
    // A plain CodingBase has no keys: its archive holds nothing and loads as a no-op.
    const QString empty = scratch("empty.archive");
    ASSERT_TRUE(CodingBase().writeToFile(empty, false));
    CVNote fromEmpty;
    // A key that the archive lacks is no error: the load succeeds and the field keeps its value.
    ASSERT_TRUE(fromEmpty.loadWithContentsOfFile(empty));
    EXPECT_EQ(fromEmpty.title, "default title");
    EXPECT_EQ(fromEmpty.count, 5);

    auto made = std::dynamic_pointer_cast<CVNote>(Platform::ClassRegistry::create("CVNote"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->title, "default title");
}

TEST(CodingBase, CopyIsShallow)
{
    auto original = sampleTree();
    // copy() gives back a less specific pointer; the cast shows that the new object is a real
    // CVNote and not a bare base object.
    auto copy = std::dynamic_pointer_cast<CVNote>(original->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->title, "root");
    EXPECT_EQ(copy->link, original->link); // object values are shared
    copy->link->title = "renamed";
    EXPECT_EQ(original->link->title, "renamed");
}

TEST(CodingBase, BadFilesFailAndLeaveTheReceiverUnchanged)
{
    const QString dir = scratch("crafted");
    QDir().mkpath(dir);
    const auto made = TestSupport::runProgram("python3", { "-c", kCraft, dir });
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();

    // The script makes a file for each name but the last, which has none. In "self-containing" a
    // list names itself as its only element, and "too-deep" nests 2000 lists inside each other, so
    // a loader that followed them without a limit would run out of stack.
    const char *cases[] = { "unknown-class", "wrong-type", "wrong-element", "uid-out-of-range",
        "class-out-of-range", "not-an-archive", "self-containing", "too-deep", "truncated", "text",
        "missing-file" };
    for (const char *name : cases) {
        SCOPED_TRACE(name);
        CVNote n;
        n.title = "kept";
        n.count = 99;
        EXPECT_FALSE(n.loadWithContentsOfFile(dir + "/" + name));
        expectUntouched(n);
    }
}

TEST(CodingBase, WriteReportsFailureAndKeepsTheOldFile)
{
    const QString blocker = scratch("blocker");
    ASSERT_TRUE(TestSupport::writeFile(blocker, "a file, not a folder"));
    // The path goes through a plain file, so the folder for the archive cannot be made.
    EXPECT_FALSE(sampleTree()->writeToFile(blocker + "/under/note.archive", true));

    const QString dir = scratch("readonly");
    QDir().mkpath(dir);
    const QString path = dir + "/note.archive";
    ASSERT_TRUE(sampleTree()->writeToFile(path, true));
    const QByteArray before = TestSupport::readFile(path);
    ::chmod(QFile::encodeName(dir).constData(), 0500);
    if (::geteuid() != 0) { // root writes anywhere
        CVNote other;
        // Mode 0500 forbids creating or renaming files in the folder, though an existing one could
        // still be opened for writing. The save is thus expected to go through a new file and to
        // fail there. The object holds default values, so its archive would differ from the old
        // bytes.
        EXPECT_FALSE(other.writeToFile(path, true));
        EXPECT_EQ(TestSupport::readFile(path), before);
    }
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // A temporary file left by either save would show up here as a second name.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList { "note.archive" });
}
