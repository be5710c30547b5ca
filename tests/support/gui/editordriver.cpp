#include "editordriver.h"

#include "dialogs.h"
#include "modal.h"
#include "programstart.h"
#include "questionpreviewdialog.h"
#include "resultswindow.h"
#include "sheetpreviewdialog.h"
#include "textrules.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace tktest {

namespace {

void fail(const QString &message)
{
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

const char *buttonName(EditorDriver::Button which)
{
    switch (which) {
    case EditorDriver::Button::New:
        return "btn1";
    case EditorDriver::Button::Modify:
        return "btn3";
    case EditorDriver::Button::Save:
        return "btn2";
    }
    return "";
}

const char *fieldName(EditorDriver::Field which)
{
    switch (which) {
    case EditorDriver::Field::Identifier:
        return "Label8";
    case EditorDriver::Field::Text:
        return "mmo1";
    case EditorDriver::Field::Answer:
        return "Edit1";
    case EditorDriver::Field::A:
        return "Edit2";
    case EditorDriver::Field::B:
        return "Edit4";
    case EditorDriver::Field::C:
        return "Edit5";
    case EditorDriver::Field::D:
        return "Edit6";
    }
    return "";
}

constexpr EditorDriver::Field allFields[] = {
    EditorDriver::Field::Identifier, EditorDriver::Field::Text, EditorDriver::Field::Answer,
    EditorDriver::Field::A,          EditorDriver::Field::B,    EditorDriver::Field::C,
    EditorDriver::Field::D,
};

} // namespace

EditorDriver::EditorDriver(const TestBank &testBank, BoxRecorder &boxes)
    : m_testBank(testBank), m_boxes(boxes), m_bank(testBank.programDir())
{
    // What this user may write is said as the program says it; on the
    // class server the program looks at no file.
    m_writeAccess = tk::tellWriteAccess(m_bank, tk::WriteUse::Authoring);
    startProgram();
}

EditorDriver::EditorDriver(const TestBank &testBank, BoxRecorder &boxes,
                           std::unique_ptr<tk::BankStore> store)
    : m_testBank(testBank), m_boxes(boxes), m_bank(testBank.programDir(), std::move(store))
{
    startProgram();
}

void EditorDriver::startProgram()
{
    tk::guarded(nullptr, [this] { m_bank.open(); });
    m_window = std::make_unique<QuestionEditorWindow>(m_bank);
}

EditorDriver::~EditorDriver() = default;

template<typename T>
T *EditorDriver::find(QWidget *root, const char *name, const char *where)
{
    if (!root) {
        fail(QStringLiteral("no %1 to find %2 in").arg(QLatin1String(where), QLatin1String(name)));
        return nullptr;
    }
    T *found = root->findChild<T *>(QLatin1String(name));
    if (!found)
        fail(QStringLiteral("no %1 \"%2\" in the %3")
                     .arg(QLatin1String(T::staticMetaObject.className()), QLatin1String(name),
                          QLatin1String(where)));
    return found;
}

QList<QStringList> EditorDriver::storedQuestions(const QString &subject)
{
    releaseBank();
    return m_testBank.rows(QStringLiteral("SELECT 标识, 题目, 标准答案, A, B, C, D FROM ")
                           + tk::quoted(subject) + QStringLiteral(" ORDER BY rowid"));
}

// ---------------------------------------------------------- subject chooser

SubjectChooserDialog &EditorDriver::showChooser()
{
    m_ownChooser.reset();
    m_ownChooser = std::make_unique<SubjectChooserDialog>(m_bank);
    m_ownChooser->show();
    return *m_ownChooser;
}

SubjectChooserDialog *EditorDriver::chooser()
{
    if (m_startUpChooser)
        return m_startUpChooser;
    if (m_ownChooser)
        return m_ownChooser.get();
    fail(QStringLiteral("no subject chooser is being driven"));
    return nullptr;
}

QComboBox *EditorDriver::subjectBox()
{
    return find<QComboBox>(chooser(), "cbb1", "subject chooser");
}

QPushButton *EditorDriver::acceptButton()
{
    return find<QPushButton>(chooser(), "spSkinButton1", "subject chooser");
}

QStringList EditorDriver::listedSubjects()
{
    QStringList out;
    if (QComboBox *box = subjectBox())
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
    return out;
}

int EditorDriver::subjectIndex()
{
    QComboBox *box = subjectBox();
    return box ? box->currentIndex() : -1;
}

QString EditorDriver::subjectText()
{
    QComboBox *box = subjectBox();
    return box ? box->currentText() : QString();
}

bool EditorDriver::subjectFieldHasFocus()
{
    QComboBox *box = subjectBox();
    QWidget *focus = QApplication::focusWidget();
    return box && focus && (focus == box || box->isAncestorOf(focus));
}

void EditorDriver::pickSubject(int index)
{
    if (QComboBox *box = subjectBox()) {
        if (index < 0 || index >= box->count())
            fail(QStringLiteral("the subject list has no item %1").arg(index));
        else
            box->setCurrentIndex(index);
    }
}

void EditorDriver::typeSubject(const QString &name)
{
    if (QComboBox *box = subjectBox())
        box->setEditText(name);
}

void EditorDriver::keyInSubjectField(Qt::Key key)
{
    QComboBox *box = subjectBox();
    if (!box)
        return;
    if (!box->lineEdit()) {
        fail(QStringLiteral("the subject field cannot be typed in"));
        return;
    }
    QTest::keyClick(box->lineEdit(), key);
}

void EditorDriver::acceptSubject(Press how)
{
    if (how == Press::Enter) {
        keyInSubjectField(Qt::Key_Return);
    } else if (QPushButton *button = acceptButton()) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// ----------------------------------------------------------------- start-up

bool EditorDriver::closeFromWindowSystem(QWidget &window)
{
    // A platform hands its close request to the window's handle, which
    // sends the widget its close event; QWindow::close() takes that road.
    QWindow *handle = window.windowHandle();
    if (!handle) {
        fail(QStringLiteral("%1 has no window of the window system to close")
                     .arg(window.objectName()));
        return false;
    }
    handle->close();
    return !window.isVisible();
}

bool EditorDriver::startUp(const std::function<void(SubjectChooserDialog &)> &act)
{
    bool chosen = false;
    const bool seen = withModalChooser([&] { chosen = m_window->chooseSubject(); }, act);
    if (!seen)
        fail(QStringLiteral("start-up showed no subject chooser"));
    return chosen;
}

bool EditorDriver::withModalChooser(const std::function<void()> &trigger,
                                    const std::function<void(SubjectChooserDialog &)> &act)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *shown = qobject_cast<SubjectChooserDialog *>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        poll.stop();
        seen = true;
        m_startUpChooser = shown;
        act(*shown);
        m_startUpChooser = nullptr;
        if (shown->isVisible()) {
            const QStringList shownBoxes = m_boxes.texts();
            fail(QStringLiteral("the subject chooser stayed open; boxes shown: %1")
                         .arg(shownBoxes.isEmpty() ? QStringLiteral("none")
                                                   : shownBoxes.join(QStringLiteral(" / "))));
            shown->close();
        }
    });
    poll.start();
    trigger();
    poll.stop();
    return seen;
}

bool EditorDriver::open(const QString &subject)
{
    const bool chosen = startUp([&](SubjectChooserDialog &) {
        typeSubject(subject);
        acceptSubject(Press::Click);
    });
    if (!chosen || m_window->subject() != subject) {
        fail(QStringLiteral("the editor did not open on \"%1\"").arg(subject));
        return false;
    }
    m_window->show();
    if (!QTest::qWaitForWindowActive(m_window.get())) {
        fail(QStringLiteral("the editor window did not become active"));
        return false;
    }
    return true;
}

// --------------------------------------------------------------- the editor

QPushButton *EditorDriver::button(Button which)
{
    return find<QPushButton>(editor(), buttonName(which), "editor");
}

void EditorDriver::press(Button which)
{
    if (QPushButton *b = button(which))
        QTest::mouseClick(b, Qt::LeftButton);
}

bool EditorDriver::isEnabled(Button which)
{
    const QPushButton *found = button(which);
    return found && found->isEnabled();
}

QList<bool> EditorDriver::buttons()
{
    return { isEnabled(Button::New), isEnabled(Button::Modify), isEnabled(Button::Save) };
}

QWidget *EditorDriver::fieldWidget(Field which)
{
    return find<QWidget>(editor(), fieldName(which), "editor");
}

QString EditorDriver::field(Field which)
{
    QWidget *w = fieldWidget(which);
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return memo->toPlainText();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (w)
        fail(QStringLiteral("%1 shows no text").arg(QLatin1String(fieldName(which))));
    return QString();
}

QStringList EditorDriver::fields()
{
    QStringList out;
    for (Field f : allFields)
        out << field(f);
    return out;
}

void EditorDriver::setField(Field which, const QString &text)
{
    QWidget *w = fieldWidget(which);
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        memo->setPlainText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(text);
    else if (w)
        fail(QStringLiteral("%1 is no field to type in").arg(QLatin1String(fieldName(which))));
}

void EditorDriver::setFields(const QStringList &values)
{
    int i = 0;
    for (Field f : allFields)
        if (f != Field::Identifier)
            setField(f, values.value(i++));
}

void EditorDriver::typeInto(Field which, const QString &keys)
{
    if (QWidget *w = fieldWidget(which)) {
        w->setFocus();
        QTest::keyClicks(w, keys);
    }
}

void EditorDriver::keyInto(Field which, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (QWidget *w = fieldWidget(which)) {
        w->setFocus();
        QTest::keyClick(w, key, modifiers);
    }
}

int EditorDriver::cursorPosition(Field which)
{
    QWidget *w = fieldWidget(which);
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->cursorPosition();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return memo->textCursor().position();
    if (w)
        fail(QStringLiteral("%1 has no cursor").arg(QLatin1String(fieldName(which))));
    return -1;
}

QString EditorDriver::accessibleName(Field which)
{
    const QWidget *w = fieldWidget(which);
    return w ? w->accessibleName() : QString();
}

QString EditorDriver::identifierCaption()
{
    const QLabel *caption = identifierCaptionLabel();
    return caption ? caption->text() : QString();
}

QLabel *EditorDriver::identifierCaptionLabel()
{
    return find<QLabel>(editor(), "Label4", "editor");
}

QLabel *EditorDriver::identifierLabel()
{
    return find<QLabel>(editor(), "Label8", "editor");
}

QString EditorDriver::kindShown()
{
    const QLabel *kind = find<QLabel>(editor(), "lblKind", "editor");
    return kind && !kind->isHidden() ? kind->text() : QString();
}

QString EditorDriver::answerWarning()
{
    const QLabel *warning = find<QLabel>(editor(), "lblAnswerWarning", "editor");
    return warning && !warning->isHidden() ? warning->text() : QString();
}

QListView *EditorDriver::questionList()
{
    return find<QListView>(editor(), "lst1", "editor");
}

QStringList EditorDriver::listedQuestions()
{
    const QListView *list = questionList();
    return list ? listedTexts(list) : QStringList();
}

void EditorDriver::showQuestion(const QString &id)
{
    QListView *list = questionList();
    if (!list)
        return;
    const QModelIndex found = listedIndex(list, id);
    if (!found.isValid()) {
        fail(QStringLiteral("no question \"%1\" in the question list").arg(id));
        return;
    }
    list->scrollTo(found);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found).center());
}

void EditorDriver::keyInList(Qt::Key key)
{
    if (QListView *list = questionList()) {
        list->setFocus();
        QTest::keyClick(list, key);
    }
}

void EditorDriver::clickBelowQuestions()
{
    QListView *list = questionList();
    if (!list)
        return;
    const int rows = list->model() ? list->model()->rowCount() : 0;
    const QRect last = rows > 0 ? list->visualRect(list->model()->index(rows - 1, 0)) : QRect();
    const QPoint below(last.isValid() ? last.center().x() : 10, last.bottom() + 40);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
}

QStringList EditorDriver::chosenInList()
{
    QStringList out;
    if (const QListView *list = questionList())
        for (const QModelIndex &i : list->selectionModel()->selectedIndexes())
            out << i.data().toString();
    return out;
}

// The control that has the keyboard: the application's focus, or, while
// another program's window is active (under Wine the suites share one
// display), the control the modal window in front gives the keyboard to when
// it is active again.
static QWidget *keyboardControl()
{
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal->focusWidget();
    return nullptr;
}

QString EditorDriver::focusedControl()
{
    const QWidget *focus = keyboardControl();
    return focus ? focus->objectName() : QString();
}

void EditorDriver::pressTab()
{
    if (QWidget *focus = keyboardControl())
        QTest::keyClick(focus, Qt::Key_Tab);
    else
        fail(QStringLiteral("no control has the focus to press Tab in"));
}

// -------------------------------------------------- importing and exporting

QMenuBar *EditorDriver::menuBar()
{
    return find<QMenuBar>(editor(), "MainMenu1", "editor");
}

QMenu *EditorDriver::exchangeMenu()
{
    return find<QMenu>(editor(), "N1", "editor");
}

void EditorDriver::answerFileDialogs(const QString &path, FileType type)
{
    m_window->setFileChooser([this, path, type](FileDialog which) {
        m_asked << which;
        return QuestionEditorWindow::FileChoice(path, type);
    });
}

void EditorDriver::triggerMenuCommand(const char *name)
{
    if (QAction *command = find<QAction>(editor(), name, "editor"))
        command->trigger();
}

void EditorDriver::importFile()
{
    withPreview([this] { triggerMenuCommand("N3"); }, {});
}

void EditorDriver::exportFile()
{
    triggerMenuCommand("N2");
}

void EditorDriver::importFile(const QString &path)
{
    answerFileDialogs(path);
    importFile();
}

void EditorDriver::exportFile(const QString &path, FileType type)
{
    answerFileDialogs(path, type);
    exportFile();
}

void EditorDriver::importFile(const QString &path, const std::function<void()> &inPreview)
{
    answerFileDialogs(path);
    withPreview([this] { triggerMenuCommand("N3"); }, inPreview ? inPreview : [] {});
}

void EditorDriver::pastePaper(const QString &text, const std::function<void()> &inPreview)
{
    QGuiApplication::clipboard()->setText(text);
    withPreview([this] { triggerMenuCommand("actPastePaper"); }, inPreview);
}

void EditorDriver::withPreview(const std::function<void()> &trigger, const std::function<void()> &inPreview)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        QDialog *shown = qobject_cast<SheetPreviewDialog *>(modal);
        if (!shown)
            shown = qobject_cast<QuestionPreviewDialog *>(modal);
        if (!shown || !shown->isVisible())
            return;
        poll.stop();
        seen = true;
        m_preview = shown;
        // Keys go where the teacher's would: to the preview, once it is active.
        if (!QTest::qWaitFor([shown] { return QApplication::activeWindow() == shown; }, 5000))
            fail(QStringLiteral("the preview did not become active"));
        if (!inPreview) {
            fail(QStringLiteral("the import showed a preview (%1)").arg(shown->objectName()));
        } else {
            inPreview();
            if (m_preview && m_preview->isVisible())
                fail(QStringLiteral("the preview stayed open"));
        }
        if (m_preview && m_preview->isVisible())
            m_preview->reject();
        m_preview = nullptr;
    });
    poll.start();
    trigger();
    poll.stop();
    if (inPreview && !seen) {
        const QStringList shownBoxes = m_boxes.texts();
        fail(QStringLiteral("the import showed no preview; boxes shown: %1")
                     .arg(shownBoxes.isEmpty() ? QStringLiteral("none") : shownBoxes.join(QStringLiteral(" / "))));
    }
}

// ------------------------------------------------------------- the previews

QDialog *EditorDriver::preview()
{
    if (!m_preview)
        fail(QStringLiteral("no preview is being driven"));
    return m_preview;
}

void EditorDriver::acceptPreview()
{
    if (auto *b = find<QPushButton>(preview(), "btnImport", "preview")) {
        if (!b->isEnabled())
            fail(QStringLiteral("the preview's 导入 is disabled"));
        QTest::mouseClick(b, Qt::LeftButton);
    }
}

void EditorDriver::cancelPreview()
{
    if (auto *b = find<QPushButton>(preview(), "btnCancel", "preview"))
        QTest::mouseClick(b, Qt::LeftButton);
}

bool EditorDriver::canAcceptPreview()
{
    const auto *b = find<QPushButton>(preview(), "btnImport", "preview");
    return b && b->isEnabled();
}

void EditorDriver::keyInPreview(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QDialog *dialog = preview();
    if (!dialog)
        return;
    // As in keyInEditor: keys reach the preview's controls only while it is
    // the active window. Under Wine the suites share one display, and
    // another suite's window just shown takes the activation from it.
    if (!dialog->isActiveWindow()) {
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog)) {
            fail(QStringLiteral("the preview did not become active"));
            return;
        }
    }
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == dialog ? focus : dialog, key, modifiers);
}

QString EditorDriver::previewText(PreviewText which)
{
    QDialog *dialog = preview();
    if (!dialog)
        return {};
    if (which == PreviewText::Title)
        return dialog->windowTitle();
    const char *name = "";
    switch (which) {
    case PreviewText::Title:
        break;
    case PreviewText::File:
        name = "lblFile";
        break;
    case PreviewText::Summary:
        name = "lblSummary";
        break;
    case PreviewText::Numbering:
        name = "lblNumbering";
        break;
    case PreviewText::Remembered:
        name = "lblRemembered";
        break;
    case PreviewText::ChosenNotes:
        name = "lblChosenNotes";
        break;
    case PreviewText::Notes:
        // The notes on the file, in either kind of preview.
        name = dialog->findChild<QLabel *>(QStringLiteral("lblNotes")) ? "lblNotes" : "lblFileNotes";
        break;
    }
    const QLabel *label = find<QLabel>(dialog, name, "preview");
    return label && label->isVisibleTo(dialog) ? label->text() : QString();
}

QStringList EditorDriver::previewSheets()
{
    QStringList out;
    if (const auto *box = find<QComboBox>(preview(), "cbbSheet", "sheet preview"))
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
    return out;
}

int EditorDriver::previewSheet()
{
    const auto *box = find<QComboBox>(preview(), "cbbSheet", "sheet preview");
    return box ? box->currentIndex() : -1;
}

void EditorDriver::choosePreviewSheet(int index)
{
    if (auto *box = find<QComboBox>(preview(), "cbbSheet", "sheet preview")) {
        if (!box->isEnabled() || index < 0 || index >= box->count())
            fail(QStringLiteral("the sheet preview offers no sheet %1").arg(index));
        else
            box->setCurrentIndex(index);
    }
}

QChar EditorDriver::previewSeparator()
{
    const auto *box = find<QComboBox>(preview(), "cbbSeparator", "sheet preview");
    const QString text = box ? box->currentData().toString() : QString();
    return text.isEmpty() ? QChar() : text.front();
}

void EditorDriver::choosePreviewSeparator(QChar separator)
{
    if (auto *box = find<QComboBox>(preview(), "cbbSeparator", "sheet preview")) {
        const int i = box->findData(QString(separator));
        if (i < 0 || !box->isVisibleTo(preview()))
            fail(QStringLiteral("the sheet preview offers no separator '%1'").arg(separator));
        else
            box->setCurrentIndex(i);
    }
}

tk::files::TextEncoding EditorDriver::previewEncoding()
{
    const auto *box = find<QComboBox>(preview(), "cbbEncoding", "sheet preview");
    return tk::files::TextEncoding(box ? box->currentData().toInt() : 0);
}

void EditorDriver::choosePreviewEncoding(tk::files::TextEncoding encoding)
{
    if (auto *box = find<QComboBox>(preview(), "cbbEncoding", "sheet preview")) {
        const int i = box->findData(int(encoding));
        if (i < 0 || !box->isVisibleTo(preview()))
            fail(QStringLiteral("the sheet preview offers no encoding %1").arg(tk::files::textEncodingName(encoding)));
        else
            box->setCurrentIndex(i);
    }
}

int EditorDriver::previewHeaderRow()
{
    const auto *box = find<QSpinBox>(preview(), "spnHeaderRow", "sheet preview");
    return box ? box->value() : -1;
}

void EditorDriver::choosePreviewHeaderRow(int row)
{
    if (auto *box = find<QSpinBox>(preview(), "spnHeaderRow", "sheet preview")) {
        // Typed, as the teacher types it.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(row));
        if (box->value() != row)
            fail(QStringLiteral("the header row cannot be %1 (the box shows %2)").arg(row).arg(box->value()));
    }
}

QList<tk::files::ColumnRole> EditorDriver::previewRoles()
{
    QList<tk::files::ColumnRole> out;
    QDialog *dialog = preview();
    if (!dialog)
        return out;
    for (int c = 0;; ++c) {
        const auto *box = dialog->findChild<QComboBox *>(QStringLiteral("cbbRole") + tk::files::columnLetters(c));
        if (!box)
            break;
        out << tk::files::ColumnRole(box->currentData().toInt());
    }
    return out;
}

void EditorDriver::choosePreviewRole(int column, tk::files::ColumnRole role)
{
    const QByteArray name = (QStringLiteral("cbbRole") + tk::files::columnLetters(column)).toLatin1();
    if (auto *box = find<QComboBox>(preview(), name.constData(), "sheet preview")) {
        const int i = box->findData(int(role));
        if (i < 0)
            fail(QStringLiteral("column %1 offers no such use").arg(column));
        else
            box->setCurrentIndex(i);
    }
}

bool EditorDriver::roleBoxInViewOverItsColumn(int column)
{
    QDialog *dialog = preview();
    const QByteArray name = (QStringLiteral("cbbRole") + tk::files::columnLetters(column)).toLatin1();
    const auto *box = find<QComboBox>(dialog, name.constData(), "sheet preview");
    const auto *table = find<QTableView>(dialog, "tblRows", "sheet preview");
    if (!box || !table)
        return false;
    const QWidget *cells = table->viewport();
    const QRect inView(cells->mapToGlobal(QPoint(0, 0)), cells->size());
    const int centre = box->mapToGlobal(box->rect().center()).x();
    const QHeaderView *header = table->horizontalHeader();
    const int left = cells->mapToGlobal(QPoint(header->sectionViewportPosition(column), 0)).x();
    return box->isVisible() && centre >= inView.left() && centre <= inView.right() && centre >= left
            && centre < left + header->sectionSize(column);
}

QList<QStringList> EditorDriver::tableTexts(const char *table, bool rowNumbers)
{
    QList<QStringList> out;
    const auto *view = find<QTableView>(preview(), table, "preview");
    if (!view)
        return out;
    const QAbstractItemModel *model = view->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        if (rowNumbers)
            row << model->headerData(r, Qt::Vertical).toString();
        for (int c = 0; c < model->columnCount(); ++c)
            row << model->index(r, c).data().toString();
        out << row;
    }
    return out;
}

QList<QStringList> EditorDriver::previewRows()
{
    return tableTexts("tblRows", true);
}

QList<QStringList> EditorDriver::previewSample()
{
    return tableTexts("tblSample", false);
}

QList<QStringList> EditorDriver::previewQuestions()
{
    return tableTexts("tblQuestions", false);
}

void EditorDriver::toggleQuestion(int row)
{
    auto *view = find<QTableView>(preview(), "tblQuestions", "question preview");
    if (!view)
        return;
    if (row < 0 || row >= view->model()->rowCount()) {
        fail(QStringLiteral("the question preview has no row %1").arg(row));
        return;
    }
    // A click on the box at the start of the row.
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    const QRect cell = view->visualRect(index);
    const QPoint box(cell.left() + view->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 4, cell.center().y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box);
}

QList<QStringList> EditorDriver::previewLeftOut()
{
    const auto *view = find<QTableView>(preview(), "tblLeftOut", "question preview");
    return view && view->isVisibleTo(preview()) ? tableTexts("tblLeftOut", false) : QList<QStringList>();
}

QString EditorDriver::previewSource()
{
    const auto *pane = find<QPlainTextEdit>(preview(), "txtSource", "question preview");
    return pane && pane->isVisibleTo(preview()) ? pane->toPlainText() : QString();
}

void EditorDriver::showQuestionPreview(const tk::files::ReadOutcome &read, const QStringList &sourceLines,
                                       const std::function<void()> &inPreview)
{
    withPreview(
            [&] {
                QuestionPreviewDialog dialog(QStringLiteral("文件"), read, 0, m_window.get());
                if (!sourceLines.isEmpty())
                    dialog.setSourceLines(sourceLines);
                dialog.exec();
            },
            inPreview ? inPreview : [] {});
}

void EditorDriver::takePaperNumbers(bool taken)
{
    if (auto *box = find<QCheckBox>(preview(), "chkPaperNumbers", "question preview")) {
        if (!box->isVisibleTo(preview()))
            fail(QStringLiteral("the preview shows no box for the paper's numbers"));
        else if (box->isChecked() != taken)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 2,
                                                               box->height() / 2));
    }
}

bool EditorDriver::paperNumbersShown()
{
    const auto *box = find<QCheckBox>(preview(), "chkPaperNumbers", "question preview");
    return box && box->isVisibleTo(preview());
}

void EditorDriver::chooseQuestion(int row)
{
    if (auto *view = find<QTableView>(preview(), "tblQuestions", "question preview")) {
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, 1));
    }
}

// ------------------------------------------- results, deleting, finding

ResultsWindow *EditorDriver::openResults()
{
    triggerMenuCommand("actResults");
    return resultsWindow();
}

ResultsWindow *EditorDriver::resultsWindow()
{
    auto *found = m_window->findChild<ResultsWindow *>();
    if (!found || !found->isVisible()) {
        fail(QStringLiteral("no results window is open"));
        return nullptr;
    }
    return found;
}

QTableView *EditorDriver::resultsTable()
{
    return find<QTableView>(resultsWindow(), "tblResults", "results window");
}

QStringList EditorDriver::resultsHeader()
{
    QStringList out;
    if (const QTableView *table = resultsTable())
        for (int c = 0; c < table->model()->columnCount(); ++c)
            out << table->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

QList<QStringList> EditorDriver::shownResults()
{
    QList<QStringList> out;
    const QTableView *table = resultsTable();
    if (!table)
        return out;
    const QAbstractItemModel *model = table->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            row << model->index(r, c).data().toString();
        out << row;
    }
    return out;
}

QString EditorDriver::resultsCountText()
{
    const QLabel *label = find<QLabel>(resultsWindow(), "lblCount", "results window");
    return label ? label->text() : QString();
}

void EditorDriver::filterResults(const QString &text)
{
    if (auto *field = find<QLineEdit>(resultsWindow(), "edtFilter", "results window")) {
        // Typed as an input method types Chinese: the text goes in at once.
        field->setFocus();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            field->insert(text);
    }
}

void EditorDriver::clickResultsHeader(int column)
{
    QTableView *table = resultsTable();
    if (!table)
        return;
    QHeaderView *header = table->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void EditorDriver::exportResults(const QString &path, ResultsFileType type)
{
    ResultsWindow *results = resultsWindow();
    if (!results)
        return;
    results->setFileChooser([path, type] { return ResultsWindow::FileChoice{ path, type }; });
    if (auto *b = find<QPushButton>(results, "btnExport", "results window"))
        QTest::mouseClick(b, Qt::LeftButton);
}

void EditorDriver::clearResults()
{
    if (auto *b = find<QPushButton>(resultsWindow(), "btnClear", "results window"))
        QTest::mouseClick(b, Qt::LeftButton);
}

void EditorDriver::selectResults(const QList<int> &rows)
{
    QTableView *table = resultsTable();
    if (!table)
        return;
    table->clearSelection();
    for (const int r : rows) {
        const QModelIndex first = table->model()->index(r, 0);
        table->scrollTo(first);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          table->visualRect(first).center());
    }
}

void EditorDriver::deleteSelectedResults()
{
    if (auto *b = find<QPushButton>(resultsWindow(), "btnDelete", "results window"))
        QTest::mouseClick(b, Qt::LeftButton);
}

bool EditorDriver::canDeleteResults()
{
    auto *b = find<QPushButton>(resultsWindow(), "btnDelete", "results window");
    return b && b->isEnabled();
}

void EditorDriver::refreshResults()
{
    if (auto *b = find<QPushButton>(resultsWindow(), "btnRefresh", "results window"))
        QTest::mouseClick(b, Qt::LeftButton);
}

void EditorDriver::deleteQuestion()
{
    triggerMenuCommand("actDeleteQuestion");
}

bool EditorDriver::deleteSubject(const std::function<void(SubjectChooserDialog &)> &act)
{
    return withModalChooser([this] { triggerMenuCommand("actDeleteSubject"); }, act);
}

QPushButton *EditorDriver::deleteSubjectButton()
{
    return find<QPushButton>(chooser(), "btnDelete", "subject chooser");
}

void EditorDriver::deleteSubjectInChooser()
{
    if (QPushButton *b = deleteSubjectButton())
        QTest::mouseClick(b, Qt::LeftButton);
}

void EditorDriver::find(const QString &text)
{
    bool asked = false;
    onNextModal([&](QWidget *modal) {
        auto *box = qobject_cast<QInputDialog *>(modal);
        if (!box || box->objectName() != QLatin1String("dlgFind")) {
            fail(QStringLiteral("Ctrl+F showed no find box"));
            modal->close();
            return;
        }
        asked = true;
        if (onFindBox)
            onFindBox(box);
        if (text.isNull()) {
            box->reject();
            return;
        }
        auto *field = box->findChild<QLineEdit *>();
        if (!field) {
            fail(QStringLiteral("the find box has no field"));
            box->reject();
            return;
        }
        field->selectAll();
        field->insert(text);
        QTest::keyClick(field, Qt::Key_Return);
    });
    keyInEditor(Qt::Key_F, Qt::ControlModifier);
    cancelPendingModalActions();
    if (!asked)
        fail(QStringLiteral("Ctrl+F showed no find box"));
}

void EditorDriver::findNext()
{
    keyInEditor(Qt::Key_F3);
}

void EditorDriver::findPrevious()
{
    keyInEditor(Qt::Key_F3, Qt::ShiftModifier);
}

void EditorDriver::keyInEditor(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // A window's shortcuts answer only while it is the active window; a box
    // that just closed may have left none active.
    if (!m_window->isActiveWindow()) {
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get())) {
            fail(QStringLiteral("the editor window did not become active"));
            return;
        }
    }
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target && target->window() == m_window.get() ? target : m_window.get(), key,
                    modifiers);
}

} // namespace tktest
