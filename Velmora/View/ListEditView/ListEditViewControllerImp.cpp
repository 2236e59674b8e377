/*
 * Builds the content-list tab and turns its buttons, menu items and dropped files into changes of
 * one ListStructure. A change goes into the structure first, and the table is then reloaded from
 * it. Imports share one path: startImport() copies what the worker needs, runImport() reads the
 * files on a thread of its own, and finishImport() puts the clips into the list back on the GUI
 * thread. m_importing admits one batch at a time, and m_reloadIsChange tells
 * listSourceHasChanged() whether a reload counts as an edit. Instances come from create(), since
 * the import callbacks hold weak references to the controller.
 */
#include "View/ListEditView/ListEditViewControllerImp.h"

#include "AppExtention/ButtonMenuItem.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/DataResource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "AppExtention/FilePanelNames.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/SkippedFiles.h"
#include "AppTheme/AccessiblePurpose.h"
#include "Controller/MainWindowController.h"
#include "View/ListEditView/ListEditBackgourndView.h"
#include "View/ListEditView/ListTableView.h"
#include "View/ListEditView/ListUpBgView.h"
#include "View/ListEditView/MediaRowView.h"
#include "View/ListEditView/TitleRowView.h"
#include "slideshow/PhotoReader.h"
#include "slideshow/RenderItem.h"

#include <threads/MainThread.h>
#include <threads/ThreadName.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <thread>

namespace {

// The visible text doubles as the accessible name; the parent owns the button.
QPushButton *headerButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    return button;
}

} // namespace

ListEditViewControllerImp::ListEditViewControllerImp() = default;

// m_view is a QPointer, so it reads null once the window has deleted the view; a view that still
// has a parent is left for that parent to delete.
ListEditViewControllerImp::~ListEditViewControllerImp()
{
    // A view never put into a window is this controller's own.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

std::shared_ptr<ListEditViewControllerImp> ListEditViewControllerImp::create()
{
    // The constructor is private, which rules out std::make_shared. The shared pointer has to
    // exist before any import or file panel, because weak_from_this() gives an empty reference
    // without it.
    std::shared_ptr<ListEditViewControllerImp> controller(new ListEditViewControllerImp);
    controller->buildView();
    // The first page; a project that has pages already keeps them, the last one current.
    const auto pages = controller->m_structure.pageArray();
    if (pages.empty())
        controller->m_structure.addMenuPageToArray();
    else
        controller->m_structure.setCurrentDVDPage(pages.back());
    controller->reloadListTableView();
    return controller;
}

std::shared_ptr<ListEditViewControllerImp> ListEditViewControllerImp::attachTo(
    MainWindowController &window)
{
    auto controller = create();
    window.setListEditController(controller, controller->view());
    // The menu items are tied to the header's buttons, which create() has built by now.
    controller->addMenuItems(window);
    return controller;
}

void ListEditViewControllerImp::addMenuItems(MainWindowController &window)
{
    QMenu *file = window.fileMenu();
    file->addSeparator();
    ButtonMenuItem::add(file, QStringLiteral("Add &Video…"), QKeySequence(QStringLiteral("Ctrl+I")),
        m_addVideoButton);
    ButtonMenuItem::add(file, QStringLiteral("Add &Picture…"),
        QKeySequence(QStringLiteral("Ctrl+Shift+I")), m_addPictureButton);
    QMenu *edit = window.editMenu();
    edit->addSeparator();
    ButtonMenuItem::add(edit, QStringLiteral("Add &Menu Page"),
        QKeySequence(QStringLiteral("Ctrl+Shift+N")), m_addPageButton);
    ButtonMenuItem::add(
        edit, QStringLiteral("Move &Up"), QKeySequence(QStringLiteral("Ctrl+Up")), m_moveUpButton);
    ButtonMenuItem::add(edit, QStringLiteral("Move Do&wn"),
        QKeySequence(QStringLiteral("Ctrl+Down")), m_moveDownButton);
    ButtonMenuItem::add(window.discMenu(), QStringLiteral("&Edit Menu"),
        QKeySequence(QStringLiteral("Ctrl+E")), m_menuButton, window.previewItem());
}

void ListEditViewControllerImp::buildView()
{
    m_view = new ListEditBackgourndView;
    m_view->setAccessibleName(QStringLiteral("Content list editor"));

    auto *header = new ListUpBgView(m_view);
    header->setAccessibleName(QStringLiteral("Content list buttons"));
    m_buttonBar = header;
    m_addVideoButton = headerButton(QStringLiteral("Add Video"), header);
    m_addPictureButton = headerButton(QStringLiteral("Add Picture"), header);
    m_addPageButton = headerButton(QStringLiteral("Add Menu Page"), header);
    m_moveUpButton = headerButton(QStringLiteral("Move Up"), header);
    m_moveDownButton = headerButton(QStringLiteral("Move Down"), header);
    m_menuButton = headerButton(QStringLiteral("Edit Menu"), header);
    auto *row = new QHBoxLayout(header);
    for (QPushButton *button :
        { m_addVideoButton, m_addPictureButton, m_addPageButton, m_moveUpButton, m_moveDownButton })
        row->addWidget(button);
    row->addStretch();
    row->addWidget(m_menuButton);

    m_listScrollView = new QScrollArea(m_view);
    m_listScrollView->setAccessibleName(QStringLiteral("Content list"));
    // The list follows the viewport's size, but not below its minimum width of 950 set further
    // down. With the horizontal bar off, a narrower viewport cuts the list at the right instead of
    // squeezing the rows.
    m_listScrollView->setWidgetResizable(true);
    m_listScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listScrollView->setFrameShape(QFrame::NoFrame);
    // Tab goes to the list itself, whose keys move the selection.
    m_listScrollView->setFocusPolicy(Qt::NoFocus);
    // The table works on this controller's own structure through a plain pointer. The destructor
    // deletes an unparented view in its body, while m_structure still exists.
    m_listTableView = new ListTableView(this, &m_structure);
    m_listScrollView->setWidget(m_listTableView);
    m_listScrollView->viewport()->setAutoFillBackground(false);
    m_listTableView->setMinimumWidth(950);

    auto *layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_listScrollView, 1);

    connect(m_addVideoButton, &QPushButton::clicked, this,
        &ListEditViewControllerImp::addVideoToListAction);
    connect(m_addPictureButton, &QPushButton::clicked, this,
        &ListEditViewControllerImp::addPictureToListAction);
    connect(m_addPageButton, &QPushButton::clicked, this,
        &ListEditViewControllerImp::addMenuPageAction);
    connect(m_moveUpButton, &QPushButton::clicked, this,
        &ListEditViewControllerImp::moveUpButtonAction);
    connect(m_moveDownButton, &QPushButton::clicked, this,
        &ListEditViewControllerImp::moveDownButtonAction);
    connect(m_menuButton, &QPushButton::clicked, this,
        &ListEditViewControllerImp::editModeChangedAction);
}

void ListEditViewControllerImp::deleteSelectedData()
{
    // The key never removes what the user cannot see: a selection out of sight is shown and
    // asked about first. A title or page with clips is asked about, as a drag out asks.
    if (m_listTableView && m_listTableView->isSelectionOutOfSight()) {
        // Scrolling comes before the question, so that the user sees the rows the question is
        // about.
        m_listTableView->scrollToRows(m_structure.selectedData());
        m_listTableView->deleteSelectionAfterQuestion();
        return;
    }
    if (m_listTableView && m_listTableView->selectionHoldsClips()) {
        m_listTableView->deleteSelectionAfterQuestion();
        return;
    }
    // Reached only by a selection that is in sight and holds no clips; it goes without a question.
    m_structure.deleteSelectedData();
    reloadListTableView();
}

void ListEditViewControllerImp::removeAllWhenCloseProject()
{
    m_structure.removeAllWhenCloseProject();
    reloadListTableView();
}

void ListEditViewControllerImp::setCurrentDVDPage(const std::shared_ptr<DVDPageData> &page)
{
    m_structure.setCurrentDVDPage(page);
    // Only the page rows are refreshed; the list's content is the same, so no full reload is made.
    if (m_listTableView)
        m_listTableView->refreshPageRows();
}

void ListEditViewControllerImp::addMenuPageToArray()
{
    // No reload here, unlike addMenuPageAction(), which also scrolls the new page into sight.
    m_structure.addMenuPageToArray();
}

void ListEditViewControllerImp::reloadListTableView()
{
    if (m_listTableView)
        m_listTableView->reloadView();
}

void ListEditViewControllerImp::reloadAndShowPlaced()
{
    reloadListTableView();
    if (m_listTableView) {
        // The structure keeps only weak references to what it last placed, so a row deleted in the
        // meantime arrives here as null. The reload runs first, so that the scroll works on the
        // new rows.
        const ListStructure::Placed &placed = m_structure.placed();
        m_listTableView->scrollToRows(placed.first.lock(), placed.last.lock());
    }
}

void ListEditViewControllerImp::listSourceHasChanged()
{
    const auto main = ControllerFunction::mainController();
    if (main) {
        main->initDvdResource();
        main->changeCapacityValue();
    }
    flushMoveUpDownButtonEnable();
    // A deletion can leave the project without a current page. The last page takes over, or null
    // when none is left, since back() must not be called on an empty array.
    if (!m_structure.currentDVDPage()) {
        const auto pages = m_structure.pageArray();
        m_structure.setCurrentDVDPage(pages.empty() ? nullptr : pages.back());
        if (m_listTableView)
            m_listTableView->refreshPageRows();
    }
    // finishImport() clears this flag around its reload when the batch changed nothing; the
    // refreshes above still run, and only the edited mark is skipped.
    if (!m_reloadIsChange)
        return;
    if (main)
        main->setDocumentEdited(true);
    else
        ControllerFunction::appDelegate().setDocumentEdited(true);
}

void ListEditViewControllerImp::selectedTypeDataChanged()
{
    flushMoveUpDownButtonEnable();
}

void ListEditViewControllerImp::flushMoveUpDownButtonEnable()
{
    // The buttons are null until buildView() has made them, hence the tests.
    if (m_moveUpButton)
        m_moveUpButton->setEnabled(moveUpButtonEnable());
    if (m_moveDownButton)
        m_moveDownButton->setEnabled(moveDownButtonEnable());
}

void ListEditViewControllerImp::addVideoToListAction()
{
    openMediaPanel(false);
}

void ListEditViewControllerImp::addPictureToListAction()
{
    openMediaPanel(true);
}

void ListEditViewControllerImp::openMediaPanel(bool pictures)
{
    // The panel lives on the heap and deletes itself on closing, because open() below returns at
    // once and the user chooses files long after this method has ended.
    auto *panel
        = new QFileDialog(m_view ? m_view->window() : nullptr, QStringLiteral("Open Media"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog is built of widgets whose cells can be given accessible names; a native
    // panel would not offer them.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    AccessiblePurpose::nameFilePanelCells(panel);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
    panel->setAccessibleName(QStringLiteral("Open Media"));
    // Only what the slideshow reads, so that the panel never offers what the import refuses.
    if (pictures)
        panel->setNameFilter(PhotoReader::nameFilter());
    panel->setWindowModality(Qt::WindowModal);
    // A weak reference, so that an open panel does not keep the controller alive; each callback
    // locks it again before use.
    const std::weak_ptr<ListEditViewControllerImp> weak = weak_from_this();
    connect(panel, &QFileDialog::filesSelected, this,
        [weak, pictures, panel](const QStringList &chosen) {
            const auto self = weak.lock();
            const QStringList files = FilePanelNames::chosenPaths(*panel, chosen);
            if (!self || files.isEmpty())
                return;
            // The import sheet opens once the panel has closed.
            QMetaObject::invokeMethod(
                self.get(),
                [weak, pictures, files] {
                    // Locked a second time because the controller may have gone between the choice
                    // and this queued call. The shared pointer then keeps it alive until the
                    // import has been started.
                    if (const auto again = weak.lock())
                        pictures ? again->addDVDTitleDataToCurrentPageWithImagePaths(files)
                                 : again->addDVDTitleDataToCurrentPageWithPath(files);
                },
                Qt::QueuedConnection);
        });
    panel->open();
}

void ListEditViewControllerImp::addMenuPageAction()
{
    m_structure.addMenuPageToArray();
    reloadAndShowPlaced();
}

void ListEditViewControllerImp::moveUpButtonAction()
{
    // True moves up and false moves down; otherwise both actions take the same steps.
    m_structure.moveSelected(true);
    reloadAndShowPlaced();
    // The selection sits at a new place after the move, so both buttons are asked again whether a
    // further move is possible.
    flushMoveUpDownButtonEnable();
}

void ListEditViewControllerImp::moveDownButtonAction()
{
    m_structure.moveSelected(false);
    reloadAndShowPlaced();
    flushMoveUpDownButtonEnable();
}

void ListEditViewControllerImp::editModeChangedAction()
{
    if (const auto main = ControllerFunction::mainController())
        main->editModeChangedAction();
}

// The three import entry points differ only in the ImportKind they pass. It decides in runImport()
// how the files are read and in finishImport() whether the clips go to the end of the current page
// or to the drop's placement.
void ListEditViewControllerImp::addDVDTitleDataToCurrentPageWithPath(const QStringList &paths)
{
    startImport(ImportKind::Videos, paths);
}

void ListEditViewControllerImp::addDVDTitleDataToCurrentPageWithImagePaths(const QStringList &paths)
{
    startImport(ImportKind::Pictures, paths);
}

void ListEditViewControllerImp::addFilesToSource(const QStringList &paths)
{
    startImport(ImportKind::Drop, paths);
}

bool ListEditViewControllerImp::alertApplyChapterMarkers()
{
    // A question set with setChapterQuestion() replaces the alert altogether, so no window
    // appears.
    if (m_chapterQuestion)
        return m_chapterQuestion();
    QMessageBox alert(m_view ? m_view->window() : nullptr);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.setText(
        QStringLiteral("Do you want to apply the chapter markers of the video to the DVD video ?"));
    QPushButton *yes = alert.addButton(QStringLiteral("YES"), QMessageBox::AcceptRole);
    QPushButton *no = alert.addButton(QStringLiteral("NO"), QMessageBox::RejectRole);
    yes->setAccessibleName(yes->text());
    no->setAccessibleName(no->text());
    alert.setDefaultButton(yes);
    alert.exec();
    // Qt treats the only button with the reject role as the escape button, so dismissing the alert
    // with Escape counts as NO.
    return alert.clickedButton() != no;
}

void ListEditViewControllerImp::startImport(ImportKind kind, const QStringList &paths)
{
    // A request made while a batch runs is dropped, not queued, and importFinished() is not
    // emitted for it or for an empty list.
    if (m_importing || paths.isEmpty())
        return;
    // From here on the controller is busy and the list takes no drops; finishImport() undoes both.
    m_importing = true;
    m_lastRefusalMessage.clear();
    if (m_listTableView)
        m_listTableView->setAcceptDrops(false);
    // Each batch gets its own flag, shared by the sheet's Cancel and the worker. Shared ownership
    // keeps it valid for the detached thread even if the controller goes first.
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_importCancel = cancel;
    // This also records the number of sources that finishImport() compares with, so it has to run
    // before the worker starts.
    showImportWindow(kind, paths);
    // Placement and roots are copied on the GUI thread, so the worker reads fixed values whatever
    // happens to the list or the project while it runs.
    const ListStructure::Placement placement = m_structure.placement();
    const ProjectRoots::Snapshot roots = ControllerFunction::appDelegate().snapshot();
    const std::weak_ptr<ListEditViewControllerImp> weak = weak_from_this();
    // The question is asked on the GUI thread; the worker waits for the answer.
    const ListImport::ChapterQuestion ask = [weak] {
        // The answer lives on the worker's stack and is written by the GUI thread. That works
        // because perform() is told to wait here; with the controller gone the answer stays false
        // and no marks are applied.
        bool answer = false;
        Platform::MainThread::perform(
            [&answer, weak] {
                if (const auto self = weak.lock())
                    answer = self->alertApplyChapterMarkers();
            },
            true);
        return answer;
    };
    // Before each file the sheet shows its place; a stop request ends the batch there.
    const ListImport::Progress progress = [weak, cancel, paths](int index, int) {
        // The flag is read only between files, so a file already being read is finished. The index
        // counts from 0 and the sheet from 1: index 0 shows as file 1.
        if (cancel->load())
            return false;
        const QString name = QFileInfo(paths.value(index)).fileName();
        Platform::MainThread::perform(
            [weak, index, name] {
                const auto self = weak.lock();
                // The call is posted without waiting, so by the time it runs the controller or the
                // sheet may no longer exist.
                if (self && self->m_importWindow)
                    self->m_importWindow->showFile(index + 1, QStringLiteral("“%1”").arg(name));
            },
            false);
        return true;
    };
    // The thread is detached and captures copies and a weak reference, never this. The destructor
    // therefore does not wait for it, and a result that arrives after the controller has gone is
    // dropped.
    std::thread([weak, kind, paths, placement, roots, ask, progress, cancel] {
        Platform::nameThisThread(QStringLiteral("list-import"));
        const ImportResult result = runImport(kind, paths, placement, roots, ask, progress, cancel);
        Platform::MainThread::perform(
            [weak, kind, result, placement] {
                if (const auto self = weak.lock())
                    self->finishImport(kind, result, placement);
            },
            false);
    }).detach();
}

// Runs on the worker thread. It is static, so all it needs comes in as arguments and it cannot
// touch the controller's members from there.
ListEditViewControllerImp::ImportResult ListEditViewControllerImp::runImport(ImportKind kind,
    const QStringList &paths, const ListStructure::Placement &placement,
    const ProjectRoots::Snapshot &roots, const ListImport::ChapterQuestion &ask,
    const ListImport::Progress &progress, const std::shared_ptr<std::atomic<bool>> &cancel)
{
    ImportResult result;
    if (kind == ImportKind::Pictures) {
        // The pictures make one slideshow: one step of the sheet's count.
        if (auto media = ListImport::createMediaDataWithImagePaths(paths, roots, &result.refused))
            result.medias.push_back(std::move(media));
        return result;
    }
    ListImport::Batch batch
        = ListImport::createMediaDataAlertApplyChaptersWithPaths(paths, ask, roots, progress);
    result.refused = std::move(batch.refused);
    result.cut = std::move(batch.cut);
    if (kind == ImportKind::Videos) {
        result.medias = std::move(batch.medias);
        return result;
    }
    // A drop placed as chapters contributes the chapters of a split file, not the file.
    const bool flat = placement.insertOrMerge == ListStructure::Merge
        || placement.insertedType == ListStructure::AsChapters;
    // With flat set, a file split into 3 chapters and an unsplit file give 4 clips; otherwise they
    // give 2, the first keeping its chapters inside.
    for (const auto &media : batch.medias) {
        if (flat && media->hasSubMedia()) {
            // Held in one local so that begin() and end() belong to the same array.
            const auto chapters = media->subMediaArray();
            result.medias.insert(result.medias.end(), chapters.begin(), chapters.end());
        } else {
            result.medias.push_back(media);
        }
    }
    if (!result.medias.empty())
        return result;
    // Pictures are taken only when no video of the drop was.
    QStringList pictures;
    for (const QString &path : paths) {
        if (ListImport::isPicturePath(path))
            pictures << path;
    }
    // A stopped batch does not go on to the pictures.
    if (pictures.isEmpty() || (cancel && cancel->load()))
        return result;
    // The pictures went through the video pass as well and may have been refused there. Those
    // refusals are taken out before the slideshow is tried, which adds its own: after a drop of
    // a.jpg and b.txt, an entry for b.txt stays and one for a.jpg goes.
    std::erase_if(result.refused, [&pictures](const ListImport::Refusal &refusal) {
        return pictures.contains(refusal.path);
    });
    if (auto media = ListImport::createMediaDataWithImagePaths(pictures, roots, &result.refused))
        result.medias.push_back(std::move(media));
    return result;
}

bool ListEditViewControllerImp::appendTitlesToCurrentPage(
    const std::vector<std::shared_ptr<MediaData>> &medias)
{
    if (medias.empty())
        return false;
    auto page = m_structure.currentDVDPage();
    if (!page) {
        // The array is read before a page is added, so in an empty project it is still empty two
        // statements on; the page is then taken from the structure, where the new one is expected
        // to be current.
        const auto pages = m_structure.pageArray();
        if (pages.empty())
            m_structure.addMenuPageToArray();
        page = pages.empty() ? m_structure.currentDVDPage() : pages.back();
    }
    if (!page)
        return false;
    auto titles = page->titleDataArray();
    // The index of the first new title: with 4 titles on the page and 3 clips, the new ones are
    // titles[4] to titles[6]. The early return for an empty batch guarantees that titles[before]
    // exists.
    const size_t before = titles.size();
    for (const auto &media : medias) {
        auto title = ListStructure::createDVDTitleDataWithMedia(media);
        title->setSuperPage(page);
        titles.push_back(std::move(title));
    }
    // The placed range has to be noted before the next line moves the array away and leaves
    // nothing to index.
    m_structure.setPlaced(titles[before], titles.back());
    page->setTitleDataArray(std::move(titles));
    return true;
}

void ListEditViewControllerImp::finishImport(
    ImportKind kind, const ImportResult &result, const ListStructure::Placement &placement)
{
    const auto root = m_structure.content();
    const size_t sources = root ? root->sectionDataResourceArray().size() : 0;
    bool added = false;
    if (kind == ImportKind::Drop) {
        // The placement copied at the start is put back, since the list's own may have changed
        // during the import and addMediaArrayToList() takes no placement as an argument.
        m_structure.placement() = placement;
        added = m_structure.addMediaArrayToList(result.medias);
    } else {
        added = appendTitlesToCurrentPage(result.medias);
    }
    closeImportWindow();
    // A batch that added no clip and registered no source changed nothing of the project.
    m_reloadIsChange = added || sources != m_sourcesBeforeImport;
    if (added)
        reloadAndShowPlaced();
    else
        reloadListTableView();
    // Back to the default right after the reload, so that the next change by the user sets the
    // edited mark again.
    m_reloadIsChange = true;
    if (m_listTableView)
        m_listTableView->setAcceptDrops(true);
    // Cleared before the messages and the signal, so a receiver of importFinished() can start the
    // next batch at once.
    m_importing = false;
    m_lastRefusalMessage = ListImport::refusalMessage(result.refused);
    SkippedFiles::show(m_view, result.refused);
    m_lastChapterCutMessage = ListImport::refusalMessage(result.cut);
    SkippedFiles::show(m_view, result.cut, QStringLiteral("Some chapters were not made:"),
        QStringLiteral("Chapters not made"));
    emit importFinished();
}

void ListEditViewControllerImp::showImportWindow(ImportKind kind, const QStringList &paths)
{
    if (!m_importWindow) {
        m_importWindow = new ListImportSheet(m_view ? m_view->window() : nullptr);
        // The sheet is made once and reused, and so is this connection. The lambda looks up
        // m_importCancel at the moment of the click and so reaches the running batch's flag, not
        // the first one's.
        connect(m_importWindow, &ListImportSheet::cancelRequested, this, [this] {
            if (m_importCancel)
                m_importCancel->store(true);
        });
    }
    const auto root = m_structure.content();
    m_sourcesBeforeImport = root ? root->sectionDataResourceArray().size() : 0;
    if (kind == ImportKind::Pictures) {
        // A slideshow import reports no progress per file, so its single step is labelled here in
        // advance: the file's name for one picture, or for example “12 pictures”.
        m_importWindow->startBatch(1);
        m_importWindow->showFile(1,
            paths.size() == 1 ? QStringLiteral("“%1”").arg(QFileInfo(paths.front()).fileName())
                              : QStringLiteral("%1 pictures").arg(paths.size()));
    } else {
        m_importWindow->startBatch(int(paths.size()));
    }
    m_importWindow->open();
}

void ListEditViewControllerImp::closeImportWindow()
{
    // Hidden, not deleted: the next batch opens the same sheet.
    if (m_importWindow)
        m_importWindow->hide();
}

void ListEditViewControllerImp::flushImageMediaDataWhenImageEditFinished()
{
    // Only a selected clip can have come back from the slideshow editor; with a title, a page or
    // nothing selected there is no length to take over.
    if (m_structure.selectedType() != ListStructure::SelectedMedia)
        return;
    const auto media = std::dynamic_pointer_cast<MediaData>(m_structure.selectedData());
    if (!media)
        return;
    if (media->isImageData()) {
        // Each link of this chain may be missing and then makes the next one null. A slideshow
        // found at the end therefore proves that section is set, which the last statement of the
        // block relies on.
        const auto section = media->sectionItem();
        const auto source = section ? section->superResource() : nullptr;
        const auto slideshow = source ? source->imageSource() : nullptr;
        if (slideshow) {
            const double seconds = slideshow->slideshowDuration();
            media->setImageDataDuration(seconds);
            // Truncated toward zero: 12.3456789 s ends at 12,345,678 microseconds.
            section->setEndTimeInMedia(int64_t(seconds * 1000000.0));
        }
    }
    // The rows are refreshed from the inside out: the clip, the clip it is a chapter of, then the
    // title. A clip that has no row at the moment is passed over.
    if (const auto row = std::dynamic_pointer_cast<MediaRowView>(media->mediaDataView()))
        row->initAllMediaControls();
    std::shared_ptr<MediaData> parent = media->isSubMedia() ? media->superMediaData() : nullptr;
    if (parent) {
        if (const auto row = std::dynamic_pointer_cast<MediaRowView>(parent->mediaDataView()))
            row->initAllMediaControls();
    }
    // A chapter finds its title through its parent clip, any other clip directly.
    const auto title = (parent ? parent : media)->superTitleData();
    if (title) {
        if (const auto row = std::dynamic_pointer_cast<TitleRowView>(title->titleDataView()))
            row->initAllTitleControls();
    }
}
