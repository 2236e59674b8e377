/*
 * Checks what a screen reader is told about value labels, combo boxes and file panels, and that
 * file panels still work for typing once their cells are named. Most tests build a widget, give it
 * a purpose or a label, then read its name, value and children through QAccessible, as a reader
 * would. Several ask for the interface before the purpose is given, because Qt keeps an interface
 * once it is made. The file panel tests work on real files in temporary folders and compare what
 * the panel selects and returns with the names typed.
 */
#include <AppTheme/AccessibleComboBox.h>
#include <AppTheme/AccessiblePurpose.h>

#include <algorithm>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(AccessiblePurpose, AValueLabelIsNamedByItsPurposeAndGivesTheTextItShowsNow)
{
    // Qt caches one interface per object, so naming has to take effect both when a plain interface
    // already exists and when none was made yet.
    for (const bool askedBefore : { false, true }) {
        SCOPED_TRACE(askedBefore ? "a reader asked before" : "first asked after");
        QLabel label(QStringLiteral("00:00:01.000/00:00:04"));
        // A label made with its text may have its plain interface already.
        if (askedBefore) {
            ASSERT_TRUE(QAccessible::queryAccessibleInterface(&label));
        }
        AccessiblePurpose::nameValueLabel(&label, QStringLiteral("Play time"));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&label);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Play time"));
        EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("00:00:01.000/00:00:04"));
        // The text changes after the naming, so a description stored at that moment would be out
        // of date; it has to be worked out when asked for.
        label.setText(QStringLiteral("<b>Status:</b> Ready"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Description),
            QStringLiteral("Status: Ready"))
            << "the text as it is now, without its markup";
    }
}

TEST(AccessiblePurpose, AComboBoxGivesItsPurposeBesideTheEntryItShows)
{
    QComboBox box;
    box.addItems({ QStringLiteral("3.0"), QStringLiteral("4.0") });
    // The box is not shown in this test, so its purpose and entry must be readable before it
    // reaches the screen.
    AccessiblePurpose::nameComboBox(&box, QStringLiteral("Picture time"));
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&box);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("Picture time"));
    EXPECT_EQ(read->text(QAccessible::Value), QStringLiteral("3.0"));
}

TEST(AccessiblePurpose, AComboBoxIsNamedByItsPurposeAndReadsAndChoosesItsEntries)
{
    struct Case
    {
        const char *purpose;
        QStringList entries;
        bool askedBefore; // a reader asked before the purpose was given
        QString chosen; // the entry after opening the list and pressing Down, Return
    };
    // With a single entry Down has nowhere to go, so Return chooses "Standard" again.
    const Case cases[] = {
        { "Picture time", { QStringLiteral("3.0"), QStringLiteral("4.0") }, false,
            QStringLiteral("4.0") },
        { "Transition", { QStringLiteral("Dissolve"), QStringLiteral("Push") }, true,
            QStringLiteral("Push") },
        { "Quality", { QStringLiteral("Standard") }, false, QStringLiteral("Standard") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.purpose);
        QComboBox box;
        box.addItems(c.entries);
        if (c.askedBefore) {
            ASSERT_TRUE(QAccessible::queryAccessibleInterface(&box));
        }
        AccessiblePurpose::nameComboBox(&box, QString::fromLatin1(c.purpose));
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&box);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::ComboBox);
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromLatin1(c.purpose));
        EXPECT_EQ(read->text(QAccessible::Value), c.entries.first());
        // This text interface is kept and read again after the choice, so it must follow the
        // current entry and not hold a copy of the first.
        QAccessibleTextInterface *shown = read->textInterface();
        ASSERT_TRUE(shown) << "a reader reads the entry as the combo's text";
        EXPECT_EQ(shown->text(0, shown->characterCount()), c.entries.first());
        // The list is its child, its entries the list's.
        ASSERT_EQ(read->childCount(), 1);
        QAccessibleInterface *list = read->child(0);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->object(), box.view());
        EXPECT_EQ(read->indexOfChild(list), 0);
        // Qt puts a popup container between the view and the combo box; the accessible parent has
        // to skip it so that the way up matches the way down.
        EXPECT_EQ(list->parent(), read);
        // The entries are read while the list is still closed, so they must be available without
        // opening it.
        QStringList listed;
        for (int i = 0; i < list->childCount(); ++i)
            listed << list->child(i)->text(QAccessible::Name);
        EXPECT_EQ(listed, c.entries);
        // Pressed, it opens its list; the keys choose there.
        QAccessibleActionInterface *actions = read->actionInterface();
        ASSERT_TRUE(actions);
        EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        EXPECT_FALSE(read->state().expanded);
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Opening may take some turns of the event loop, and keys sent before the list is visible
        // could miss it.
        ASSERT_TRUE(QTest::qWaitFor([&box] { return box.view()->isVisible(); }));
        EXPECT_TRUE(read->state().expanded);
        // The keys go to the view, as the open list is what handles them: Down moves from the
        // first row to the second, and Return takes it and closes the list.
        QTest::keyClick(box.view(), Qt::Key_Down);
        QTest::keyClick(box.view(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&box] { return !box.view()->isVisible(); }));
        EXPECT_EQ(box.currentText(), c.chosen);
        EXPECT_EQ(read->text(QAccessible::Value), c.chosen);
        EXPECT_EQ(shown->text(0, shown->characterCount()), c.chosen);
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromLatin1(c.purpose))
            << "the name stays the purpose whatever entry is chosen";
    }
}

TEST(AccessiblePurpose, AComboBoxWithoutAPurposeIsNamedByItsEntryAsBefore)
{
    // No purpose is given here, so the accessible class is installed directly; with neither
    // purpose nor label, the name falls back to the entry shown.
    AccessibleComboBox::install();
    QComboBox box;
    box.addItems({ QStringLiteral("D5 / 4.7GB"), QStringLiteral("D9 / 8.5GB") });
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&box);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("D5 / 4.7GB"));
}

TEST(AccessiblePurpose, AComboBoxWithALabelForItIsNamedByTheLabel)
{
    AccessibleComboBox::install(); // as at start-up, before any combo box is made
    // A label can belong to a box in two ways: by an explicit buddy link, or merely by standing
    // before it in the grid.
    for (const bool buddy : { true, false }) {
        SCOPED_TRACE(buddy ? "the label's buddy" : "after the label in a grid");
        QWidget window;
        // The label and the box get window as their parent through this grid, and go with it at
        // the end of each round.
        auto *grid = new QGridLayout(&window);
        auto *label = new QLabel(QStringLiteral("Files of &type:"));
        auto *box = new QComboBox;
        box->addItems({ QStringLiteral("Photos (*.png)"), QStringLiteral("All files (*)") });
        grid->addWidget(label, 0, 0);
        // With a buddy the box stands in column 3, with two empty columns between, so the link has
        // to work without the two being neighbours. Without one it is in column 1, right after the
        // label.
        grid->addWidget(box, 0, buddy ? 3 : 1);
        if (buddy)
            label->setBuddy(box);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(box);
        ASSERT_TRUE(read);
        // The shortcut marker and the closing colon are dropped: "Files of &type:" is read as
        // "Files of type".
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Files of type"));
        EXPECT_EQ(read->text(QAccessible::Value), QStringLiteral("Photos (*.png)"));
    }
}

TEST(AccessiblePurpose, AFilePanelsComboBoxesAreNamedByTheirLabels)
{
    AccessibleComboBox::install();
    QFileDialog panel(nullptr, QStringLiteral("Open Media"), QDir::tempPath(),
        QStringLiteral("Photos (*.png);;All files (*)"));
    // Only Qt's own panel is built from widgets; a native one would have no combo boxes to find.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.show();
    QStringList named;
    for (QComboBox *box : panel.findChildren<QComboBox *>()) {
        // The panel may hold combo boxes it does not show, and a reader would not meet those.
        if (box->isVisibleTo(&panel))
            named << QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
    }
    // Sorting frees the comparison from the order in which findChildren meets the boxes.
    named.sort();
    EXPECT_EQ(named, QStringList({ QStringLiteral("Files of type"), QStringLiteral("Look in") }));
}

// A panel with named cells still takes what a person types: a folder and Return enter it,
// then the names typed (one, two or three, in any order) are what the panel gives.
TEST(AccessiblePurpose, AFilePanelWithNamedCellsGivesEveryNameTypedAfterAFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath(QStringLiteral("tunes"));
    // The subfolder gives the list a row that is not a file, beside the names to be typed.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    for (const char *name : { "one.wav", "three.wav", "four.wav" }) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Names of odd and even lengths, as a person's files come: the list's selection, which
    // the panel prefers to the field, follows every name typed.
    QList<QStringList> cases { { "one.wav", "three.wav" }, { "three.wav", "one.wav" },
        { "one.wav", "four.wav" }, { "four.wav", "one.wav" },
        { "three.wav", "four.wav", "one.wav" }, { "one.wav" }, { "three.wav" }, {} };
    // Refers to the empty list at the end of cases, which the loop fills with p01.png to p40.png.
    // The reference holds because cases does not grow after this.
    QStringList &many = cases.back(); // forty pictures at once
    for (int i = 1; i <= 40; ++i) {
        many << QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'));
        QFile file(QDir(folder).filePath(many.back()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const QStringList &names : cases) {
        SCOPED_TRACE(names.join(QLatin1Char(' ')).toStdString());
        // Each case gets its own panel, starting one level above the files so that the folder has
        // to be entered first.
        QFileDialog panel(nullptr, QStringLiteral("Add Audio"), home.path());
        panel.setOption(QFileDialog::DontUseNativeDialog);
        AccessiblePurpose::nameFilePanelCells(&panel);
        // The mode is set after the cells are named, so the naming must survive the change to
        // selecting several files.
        panel.setFileMode(QFileDialog::ExistingFiles);
        QStringList given;
        QObject::connect(&panel, &QFileDialog::filesSelected,
            [&given](const QStringList &files) { given = files; });
        panel.show();
        panel.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        // The field is found by the object name Qt's own dialog gives it, which is another reason
        // to switch the native panel off.
        auto *field = panel.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(field);
        field->setFocus();
        ASSERT_TRUE(field->hasFocus()); // as for a person typing: the list's completion is live
        QTest::keyClicks(field, folder + QLatin1Char('/'));
        // For a folder, Return enters it and leaves the panel open.
        QTest::keyClick(field, Qt::Key_Return);
        // The directories are compared as QDir objects and not as text, so a different spelling of
        // the same path does not matter.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QDir(panel.directory()) == QDir(folder); }));
        // What is left in the field would run into the names typed next.
        ASSERT_TRUE(field->text().isEmpty());
        QTest::qWait(200); // the folder's rows come in while the person starts typing
        QStringList typed;
        for (const QString &name : names)
            typed << (names.size() > 1 ? QStringLiteral("\"%1\"").arg(name) : name);
        QTest::keyClicks(field, typed.join(QLatin1Char(' ')));
        QTest::keyClick(field, Qt::Key_Return);
        QStringList expected;
        for (const QString &name : names)
            expected << QDir(folder).absoluteFilePath(name);
        // Both lists are sorted because the panel need not return the files in the order they were
        // typed.
        std::sort(expected.begin(), expected.end());
        std::sort(given.begin(), given.end());
        EXPECT_EQ(given.join(QLatin1Char('\n')).toStdString(),
            expected.join(QLatin1Char('\n')).toStdString());
        EXPECT_FALSE(panel.isVisible());
    }
}

// Forty names typed one key at a time into a panel with named cells: the list's selection
// changes at most once a keystroke (each change is read again by the panel and told to a
// screen reader), follows the names typed and rubbed out, and the panel gives them all.
TEST(AccessiblePurpose, AFilePanelWithNamedCellsChangesItsSelectionAtMostOnceAKeystroke)
{
    // The files exist before the panel opens, so no row arrives during the typing to disturb the
    // count of changes.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList names;
    for (int i = 1; i <= 40; ++i) {
        names << QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        QFile file(folder.filePath(names.back()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFileDialog panel(nullptr, QStringLiteral("Open Media"), folder.path());
    panel.setOption(QFileDialog::DontUseNativeDialog);
    AccessiblePurpose::nameFilePanelCells(&panel);
    panel.setFileMode(QFileDialog::ExistingFiles);
    QStringList given;
    QObject::connect(
        &panel, &QFileDialog::filesSelected, [&given](const QStringList &files) { given = files; });
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    auto *field = panel.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *list = panel.findChild<QAbstractItemView *>(QStringLiteral("listView"));
    ASSERT_TRUE(field && list);
    // Every row listed before the typing starts, as when a person has looked at the folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 40; }));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    int changes = 0;
    // Counts signals and not rows: a change that selects several rows at once still counts as one.
    QObject::connect(
        list->selectionModel(), &QItemSelectionModel::selectionChanged, [&changes] { ++changes; });
    QStringList quoted;
    for (const QString &name : names)
        quoted << QStringLiteral("\"%1\"").arg(name);
    // Forty quoted names of 9 characters with 39 spaces between them make 399 keystrokes.
    const QString typed = quoted.join(QLatin1Char(' '));
    int most = 0;
    // The count restarts with each key and most keeps the worst one, so a single key that sets off
    // a burst of changes is not hidden by the many that cause none.
    for (const QChar key : typed) {
        changes = 0;
        QTest::keyClicks(field, QString(key));
        most = std::max(most, changes);
    }
    EXPECT_LE(most, 1);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 40);
    // A name rubbed out takes its row out of the selection, in one change as well.
    changes = 0;
    // Five steps back remove .jpg and the closing quote, leaving "p40 without its end. That name
    // matches no file, so 39 rows stay selected.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_LE(changes, 5);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 39);
    // Typing the same five characters again must bring the row back.
    QTest::keyClicks(field, QStringLiteral(".jpg\""));
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 40);
    QTest::keyClick(field, Qt::Key_Return);
    QStringList expected;
    for (const QString &name : names)
        expected << QDir(folder.path()).absoluteFilePath(name);
    // Expected needs no sorting: the numbers are padded to two digits, so p01 to p40 are already
    // in text order.
    std::sort(given.begin(), given.end());
    EXPECT_EQ(given.join(QLatin1Char('\n')).toStdString(),
        expected.join(QLatin1Char('\n')).toStdString());
}
