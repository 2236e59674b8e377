#pragma once

#include <disc/DVDChapterVideoSource.h>
#include <disc/DVDLibrary.h>
#include <disc/DVDMenuElement.h>
#include <disc/DVDMenuPage.h>
#include <disc/DVDTitleVideoSource.h>

#include <archive/Object.h>

#include <QColor>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// Small implementations of the disc interfaces for the authoring tests. Back-links (page parent,
// chapter elements) are weak so the test graphs free themselves.

class TestMenuElement : public Platform::Object, public DVDMenuElement
{
public:
    enum Kind { Slot, Text, Static, Button };

    double rotation() const override { return m_rotation; }
    int level() const override { return m_level; }
    bool isValid() const override { return m_valid; }
    bool highlightModeEmptyInDVD() const override { return m_highlightEmpty; }
    bool isStaticItem() const override { return m_kind == Static; }
    bool isTextItem() const override { return m_kind == Text; }
    bool isButtonItem() const override { return m_kind == Button; }
    QRectF frame() const override { return m_frame; }
    // A plain rectangle of the element's colour in element coordinates (0, 0, w, h).
    Platform::CIImage imageAtTime(DVDTime time) const override;
    Platform::ObjectPtr jump() const override { return m_jump; }
    DVDShadow shadow() const override { return m_shadow; }
    double roundValue() const override { return m_roundValue; }
    bool setJump(const Platform::ObjectPtr &target) override
    {
        if (!m_takesJump)
            return false;
        m_jump = target;
        return true;
    }

    QString m_name;
    Kind m_kind = Slot;
    QString m_buttonType; // "next", "pre", "play" for navigation buttons
    QRectF m_frame;
    QColor m_color = Qt::white;
    Platform::ObjectPtr m_jump;
    DVDShadow m_shadow;
    double m_rotation = 0;
    double m_roundValue = 0;
    int m_level = 0;
    bool m_valid = true;
    bool m_highlightEmpty = false;
    bool m_takesJump = true;
};

class TestMenuPage : public Platform::Object, public DVDMenuPage
{
public:
    Platform::ObjectPtr parent() const override { return m_parent.lock(); }
    double duration() const override { return m_duration; }
    DVDAspectType aspectType() const override { return m_aspectType; }
    QSizeF menuSize() const override { return DVDLibrary::menuSizeForAspectType(m_aspectType); }
    // The background colour over the whole canvas.
    Platform::CIImage imageAtTime(DVDTime time) const override;
    QList<Platform::ObjectPtr> items() const override;
    Platform::ObjectPtr buttonForButtonType(const QString &type) const override;
    Platform::ObjectPtr menuPlayJump() const override { return m_playJump; }
    // Copies the page with fresh elements of the same kinds and frames, without targets.
    Platform::ObjectPtr copyMenuPage() const override;

    std::shared_ptr<TestMenuElement> addElement(const QString &name, TestMenuElement::Kind kind,
        const QRectF &frame, const Platform::ObjectPtr &jump = {}, const QString &buttonType = {});

    QString m_name;
    std::weak_ptr<Platform::Object> m_parent;
    double m_duration = 1.0;
    DVDAspectType m_aspectType = DVDAspectType4x3;
    QColor m_background = QColor(20, 30, 90);
    std::vector<std::shared_ptr<TestMenuElement>> m_items;
    Platform::ObjectPtr m_playJump;
    bool m_copyable = true;
};

class TestChapter : public Platform::Object, public DVDChapterVideoSource
{
public:
    QList<Platform::ObjectPtr> titles() const override;
    double duration() const override { return m_duration; }

    double m_duration = 1.0;
    std::vector<std::weak_ptr<Platform::Object>> m_elements;
};

class TestTitle : public Platform::Object, public DVDTitleVideoSource
{
public:
    bool isWarningVideo() const override { return m_warning; }
    QList<Platform::ObjectPtr> chapters() const override;
    // The sum of the chapters' durations.
    double duration() const override;

    std::shared_ptr<TestChapter> addChapter(double seconds);

    bool m_warning = false;
    std::vector<std::shared_ptr<TestChapter>> m_chapters;
};

// Leads an element to a chapter the way the application does: the element names the chapter
// and targets its title.
void linkElementToChapter(const std::shared_ptr<TestMenuElement> &element,
    const std::shared_ptr<TestTitle> &title, const std::shared_ptr<TestChapter> &chapter);

// The two-page test disc:
//   titles: title0 chapters [0.7, 0.3], title1 chapters [0.1, 0.6, 0.3], title2 [1.0], in
//           units of titleSeconds (title1's second chapter starts 0.1 * titleSeconds in: nearer
//           to the first GOP than to the second for titleSeconds below 3, so the authored disc
//           merges it into the first chapter; the other later starts are 0.7 * titleSeconds,
//           on the second GOP or later from 1 s on).
//   menus[0] "main" (top level): t0 (slot, title0 chapter 1), t1 (slot, title1 chapter 1),
//           chapters (text, opens the sub page), deco (static, no target), next (button, to
//           menus[1]), play (button, title0 chapter 1).
//   menus[1] "second" (top level): t2 (slot, title2 chapter 1), pre (button, to menus[0]),
//           play (button, title2 chapter 1).
//   menus[2] "sub" (parent: main's "chapters"): c1 (slot, title0 chapter 2), c2 (slot, title1
//           chapter 2, the dropped one), pre (button, to menus[0]).
// Each page's play button is also its menuPlayJump.
// Elements lead to pages and pages hold their elements, so the pages of a disc form cycles
// of shared pointers; the last copy of a TestDisc breaks them, so tests leak nothing.
struct TestDiscCycles
{
    std::shared_ptr<DVDLibrary> library;
    ~TestDiscCycles();
};

struct TestDisc
{
    std::shared_ptr<TestDiscCycles> cycles;
    std::shared_ptr<DVDLibrary> library;
    std::shared_ptr<TestMenuPage> main, second, sub;
    std::shared_ptr<TestTitle> title0, title1, title2;

    std::shared_ptr<TestMenuElement> element(
        const std::shared_ptr<TestMenuPage> &page, const QString &name) const;
};

TestDisc makeTestDisc(DVDVideoFormat format = DVDVideoFormatNTSC,
    DVDAspectType aspect = DVDAspectType4x3, double titleSeconds = 1.0);
