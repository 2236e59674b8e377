#pragma once

#include "AppExtention/Function/ListEditViewController.h"
#include "View/ListEditView/ListImport.h"
#include "View/ListEditView/ListImportSheet.h"
#include "View/ListEditView/ListStructure.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class ListTableView;
class MainWindowController;
class QPushButton;
class QScrollArea;
class QWidget;

// The "source" tab's controller: the content list with its header of buttons (import
// videos, import pictures, add a page, move up, move down, the menu editor), the imports
// behind a window-modal progress sheet, the selection and the move buttons' state, and
// the refresh of the menus, the capacity and the edited mark after every change.
//
// Imports open and probe their files on a worker thread each; the chapter question is
// asked on the GUI thread while the worker waits; the new clips join the list on the GUI
// thread, in one step, when the worker is done, so that no row or menu is ever drawn from a
// half-changed list. The sheet counts the files; its Cancel stops the batch after the file
// being imported, never waiting for it, and what came in stays. Files a batch refuses are
// named in one message after it; a batch that changed nothing leaves the edited mark alone.
// What was just added or moved is scrolled into sight.
//
// Threads: GUI thread only, apart from what the import workers do themselves.
class ListEditViewControllerImp : public QObject,
                                  public ListEditViewController,
                                  public std::enable_shared_from_this<ListEditViewControllerImp>
{
    Q_OBJECT
public:
    // Asks the chapter question on the GUI thread; true applies the marks.
    using ChapterQuestion = std::function<bool()>;

    // The controller and its view; the project gets its first page when it has none.
    static std::shared_ptr<ListEditViewControllerImp> create();
    // create(), attached to the window's "source" tab and registered with ControllerFunction.
    static std::shared_ptr<ListEditViewControllerImp> attachTo(MainWindowController &window);
    ~ListEditViewControllerImp() override;

    QWidget *view() const { return m_view; }
    ListTableView *listTableView() const { return m_listTableView; }
    QScrollArea *listScrollView() const { return m_listScrollView; }
    ListStructure &structure() { return m_structure; }
    QPushButton *addVideoButton() const { return m_addVideoButton; }
    QPushButton *addPictureButton() const { return m_addPictureButton; }
    QPushButton *addPageButton() const { return m_addPageButton; }
    QPushButton *moveUpButton() const { return m_moveUpButton; }
    QPushButton *moveDownButton() const { return m_moveDownButton; }
    // The tab's bar of buttons above the list.
    QWidget *buttonBar() const { return m_buttonBar; }

    // ListEditViewController
    int64_t selectedType() const override { return m_structure.selectedType(); }
    void deleteSelectedData() override;
    void removeAllWhenCloseProject() override;
    void setCurrentDVDPage(const std::shared_ptr<DVDPageData> &page) override;
    void addMenuPageToArray() override;
    void reloadView() override { reloadListTableView(); }

    void reloadListTableView();

    // After every change of the list: the menu model, the capacity, the move buttons, the
    // current page (the last one when none is) and the edited mark.
    void listSourceHasChanged();
    void selectedTypeDataChanged();
    void flushMoveUpDownButtonEnable();
    bool moveUpButtonEnable() const { return m_structure.moveUpButtonEnable(); }
    bool moveDownButtonEnable() const { return m_structure.moveDownButtonEnable(); }

    // The header's buttons.
    void addVideoToListAction();
    void addPictureToListAction();
    void addMenuPageAction();
    void moveUpButtonAction();
    void moveDownButtonAction();
    void editModeChangedAction();

    // Imports of chosen files: one title per accepted video at the end of the current page;
    // one slideshow title of all the pictures. Return at once; importFinished follows.
    void addDVDTitleDataToCurrentPageWithPath(const QStringList &paths);
    void addDVDTitleDataToCurrentPageWithImagePaths(const QStringList &paths);
    // Files dropped on the list, placed where the list's placement says at the drop.
    void addFilesToSource(const QStringList &paths);
    bool isImporting() const { return m_importing; }
    ListImportSheet *importWindow() const { return m_importWindow; }
    // The text of the last message of refused files; empty when the last batch refused none.
    QString lastRefusalMessage() const { return m_lastRefusalMessage; }
    // The files of the last import whose chapters past a title's 99 were dropped.
    QString lastChapterCutMessage() const { return m_lastChapterCutMessage; }

    // The question, as an application-modal alert; YES unless "NO" is chosen.
    bool alertApplyChapterMarkers();
    // Replaces the alert (tests); an empty function restores it.
    void setChapterQuestion(ChapterQuestion question) { m_chapterQuestion = std::move(question); }

    // After the slideshow editor: the selected slideshow clip takes its new length.
    void flushImageMediaDataWhenImageEditFinished() override;

signals:
    // An import batch has ended: its clips are in the list and the sheet is closed.
    void importFinished();

private:
    enum class ImportKind { Videos, Pictures, Drop };
    struct ImportResult
    {
        std::vector<std::shared_ptr<MediaData>> medias;
        std::vector<ListImport::Refusal> refused;
        std::vector<ListImport::Refusal> cut;
    };

    ListEditViewControllerImp();
    void buildView();
    // The window's menu items for the header's buttons.
    void addMenuItems(MainWindowController &window);
    void startImport(ImportKind kind, const QStringList &paths);
    static ImportResult runImport(ImportKind kind, const QStringList &paths,
        const ListStructure::Placement &placement, const ProjectRoots::Snapshot &roots,
        const ListImport::ChapterQuestion &ask, const ListImport::Progress &progress,
        const std::shared_ptr<std::atomic<bool>> &cancel);
    void finishImport(
        ImportKind kind, const ImportResult &result, const ListStructure::Placement &placement);
    // Whether any title was added.
    bool appendTitlesToCurrentPage(const std::vector<std::shared_ptr<MediaData>> &medias);
    // The list reloaded and what the last change put in it scrolled into sight.
    void reloadAndShowPlaced();
    void showImportWindow(ImportKind kind, const QStringList &paths);
    void closeImportWindow();
    void openMediaPanel(bool pictures);

    ListStructure m_structure;
    QPointer<QWidget> m_view;
    ListTableView *m_listTableView = nullptr;
    QScrollArea *m_listScrollView = nullptr;
    QPushButton *m_addVideoButton = nullptr;
    QPushButton *m_addPictureButton = nullptr;
    QPushButton *m_addPageButton = nullptr;
    QPushButton *m_moveUpButton = nullptr;
    QPushButton *m_moveDownButton = nullptr;
    QPushButton *m_menuButton = nullptr;
    QWidget *m_buttonBar = nullptr;
    QPointer<ListImportSheet> m_importWindow;
    // The running batch's stop request, read by its worker between files.
    std::shared_ptr<std::atomic<bool>> m_importCancel;
    // Whether the reload under way is of a change the user made (the edited mark).
    bool m_reloadIsChange = true;
    // The project's sources when the running batch began.
    size_t m_sourcesBeforeImport = 0;
    ChapterQuestion m_chapterQuestion;
    QString m_lastRefusalMessage;
    QString m_lastChapterCutMessage;
    bool m_importing = false;
};
