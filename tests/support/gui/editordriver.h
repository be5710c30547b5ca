#pragma once

// Drives the authoring tool's windows from a test: the subject chooser and
// the question editor, on the program's own bank class, through their
// controls. Only this driver knows the controls' object names.
//
// Every lookup is checked: a control or window that is not there fails the
// running test with a message naming it, and the verb does nothing more (a
// reader then gives empty values); nothing is ever called on a null widget.

#include "boxrecorder.h"
#include "files/columnmapping.h"
#include "files/sheetsource.h"
#include "questioneditorwindow.h"
#include "resultswindow.h"
#include "settings/writeaccess.h"
#include "store/questionbank.h"
#include "subjectchooserdialog.h"
#include "testbank.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QDialog;
class QLabel;
class QListView;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableView;

namespace tktest {

class EditorDriver
{
public:
    // The program's start: what the program folder lets this user write
    // said as the program says it (tk::tellWriteAccess), the bank of the
    // test bank's program folder, opened the way the program opens it (a failed opening is shown in the
    // error box, and the run goes on), then the editor window, not yet shown.
    // Every box the windows show goes to boxes, which answers it.
    EditorDriver(const TestBank &testBank, BoxRecorder &boxes);
    // The same on another store (the class server's): the bank in the test
    // bank's program folder reaches its data through store. storedQuestions()
    // still reads the test bank's file.
    EditorDriver(const TestBank &testBank, BoxRecorder &boxes, std::unique_ptr<tk::BankStore> store);
    ~EditorDriver();
    EditorDriver(const EditorDriver &) = delete;
    EditorDriver &operator=(const EditorDriver &) = delete;

    tk::QuestionBank &bank() { return m_bank; }
    QuestionEditorWindow &window() { return *m_window; }
    // What start-up found this user may write (nothing looked at on the
    // class server).
    const tk::WriteAccess &writeAccess() const { return m_writeAccess; }

    // Lets go of the bank file and its locks, so that it can be read or
    // changed from outside; the program's next operation opens it again.
    void releaseBank() { m_bank.close(); }
    // A subject's questions in stored order, read from outside the program
    // (the bank released first): identifier, text, answer, A, B, C, D.
    QList<QStringList> storedQuestions(const QString &subject);

    // ------------------------------------------------------ subject chooser
    //
    // The verbs work on the chooser being driven: the one showChooser()
    // made, or the one start-up shows, while an action of startUp() runs.

    // A chooser of the test's own on the bank, shown (not modally): the
    // chooser as start-up makes it. It replaces an earlier one.
    SubjectChooserDialog &showChooser();
    SubjectChooserDialog *chooser();

    QComboBox *subjectBox();     // the subject field with its list
    QPushButton *acceptButton(); // "确 定"

    QStringList listedSubjects();
    int subjectIndex();  // the selected item; -1 for none
    QString subjectText(); // the field's text
    bool subjectFieldHasFocus();
    void pickSubject(int index);
    void typeSubject(const QString &name);
    void keyInSubjectField(Qt::Key key);
    // How "确 定" is pressed: a click on it, or Enter in the subject field.
    enum class Press { Click, Enter };
    void acceptSubject(Press how = Press::Click);

    // ------------------------------------------------------------- start-up

    // The window system's close command (Alt+F4, the title bar's menu) given
    // to a top-level window: the close request reaches it the way the
    // platform delivers it. True when the window closed.
    static bool closeFromWindowSystem(QWidget &window);

    // Runs the editor's start-up; act runs on its chooser, shown modally. A
    // chooser that act leaves open fails the test and is closed. Returns
    // what start-up returns: whether a subject was accepted.
    bool startUp(const std::function<void(SubjectChooserDialog &)> &act);
    // Start-up with subject typed into the chooser and accepted, then the
    // editor shown and active. False (the test failed) when that fails.
    bool open(const QString &subject);

    // ------------------------------------------------------------ the editor

    enum class Button { New, Modify, Save }; // "出 题", "修 改", "保 存"
    QPushButton *button(Button which);
    void press(Button which);
    void newQuestion() { press(Button::New); }
    void modifyQuestion() { press(Button::Modify); }
    void saveQuestion() { press(Button::Save); }
    // Whether "出 题", "修 改" and "保 存" are enabled, in that order.
    QList<bool> buttons();
    bool isEnabled(Button which);

    // The identifier shown over the blanks of "第   题", the question text
    // (lines joined by \n), the answer letter and the options A to D.
    enum class Field { Identifier, Text, Answer, A, B, C, D };
    QString field(Field which);
    // All seven, in the order of Field.
    QStringList fields();
    // Text, answer, A, B, C, D (missing values empty). The identifier is no
    // field the user types in.
    void setFields(const QStringList &values);
    void setField(Field which, const QString &text);
    // Typing into a field as the user does: it takes the focus first.
    void typeInto(Field which, const QString &keys);
    void keyInto(Field which, Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    int cursorPosition(Field which);
    // What a screen reader calls the field.
    QString accessibleName(Field which);
    QString identifierCaption(); // "第   题"
    // The two labels of that pair: the caption "第   题" and the identifier
    // standing in its blanks.
    QLabel *identifierCaptionLabel();
    QLabel *identifierLabel();
    // Beside the correct letter: the kind of the question in the fields
    // ("单选", "多选", ...) and the warning on what no kind reads; each ""
    // when it shows nothing.
    QString kindShown();
    QString answerWarning();

    // The question list, top to bottom.
    QListView *questionList();
    QStringList listedQuestions();
    // Shows a question by clicking the first list item of its identifier.
    void showQuestion(const QString &id);
    // A key pressed in the list (which takes the focus first).
    void keyInList(Qt::Key key);
    // A click in the list below its last item.
    void clickBelowQuestions();
    // The identifiers selected in the list.
    QStringList chosenInList();

    // The object name of the control that has the keyboard focus, and Tab
    // pressed there.
    QString focusedControl();
    void pressTab();

    // ----------------------------------------------- importing and exporting

    using FileDialog = QuestionEditorWindow::FileDialog;
    using FileType = QuestionEditorWindow::FileType;
    QMenuBar *menuBar();
    QMenu *exchangeMenu(); // "导入导出"
    // From now on every file dialog of the window is answered with path (an
    // empty path: cancelled) and "导出文件"'s type instead of being shown;
    // which were asked is kept.
    void answerFileDialogs(const QString &path, FileType type = FileType::Exchange);
    const QList<FileDialog> &askedFileDialogs() const { return m_asked; }
    // "导入". A preview it shows fails the test and is cancelled: an import
    // meant to show one goes through the overload below.
    void importFile();
    void exportFile(); // "导出"
    void importFile(const QString &path);
    void exportFile(const QString &path, FileType type = FileType::Exchange);
    // "导入" of path, whose preview (of a sheet, or of a file of questions)
    // inPreview drives while it is shown, with the verbs below; a preview
    // that inPreview leaves open fails the test and is cancelled, and so
    // does an import that shows none.
    void importFile(const QString &path, const std::function<void()> &inPreview);
    // "粘贴试题" with text on the clipboard (the program's own clipboard,
    // as a copy in another program leaves it); its preview inPreview drives
    // as above. Without inPreview, a preview shown fails the test.
    void pastePaper(const QString &text, const std::function<void()> &inPreview = {});

    // ---- the preview being driven (both kinds)

    QDialog *preview(); // null (the test failed) when none is shown
    void acceptPreview(); // "导入"
    void cancelPreview(); // "取消"
    bool canAcceptPreview();
    // A key pressed where the preview's focus is.
    void keyInPreview(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // The texts the preview's labels show, empty for one that is hidden.
    // ChosenNotes: what to check about the question chosen in a file of
    // questions' preview, over its lines.
    enum class PreviewText { Title, File, Summary, Numbering, Remembered, Notes, ChosenNotes };
    QString previewText(PreviewText which);

    // ---- a sheet's preview

    QStringList previewSheets(); // the sheets to choose from
    int previewSheet();
    void choosePreviewSheet(int index);
    QChar previewSeparator();
    void choosePreviewSeparator(QChar separator);
    tk::files::TextEncoding previewEncoding();
    void choosePreviewEncoding(tk::files::TextEncoding encoding);
    int previewHeaderRow(); // 0: no header
    void choosePreviewHeaderRow(int row);
    // Each column's use as its box shows it, from column A.
    QList<tk::files::ColumnRole> previewRoles();
    void choosePreviewRole(int column, tk::files::ColumnRole role);
    // Whether the column's box stands over its column, within the part of
    // the table in view.
    bool roleBoxInViewOverItsColumn(int column);
    // The first rows as the table shows them, each led by its row number.
    QList<QStringList> previewRows();
    // What they become: row, identifier, text, answer, A, B, C, D, note.
    QList<QStringList> previewSample();

    // ---- a file of questions' preview

    // Each question as listed: kept ("导入"/"不导入"), place, identifier,
    // text, answer, A, B, C, D, notes.
    QList<QStringList> previewQuestions();
    // The box of a question clicked (left out, or taken back).
    void toggleQuestion(int row);
    // What the reader could not import: place, kind, why.
    QList<QStringList> previewLeftOut();
    // The pane of the chosen question's lines (empty when hidden), and a
    // question chosen in the list.
    QString previewSource();
    void chooseQuestion(int row);
    // A test paper's box "用试卷上的题号作标识", clicked to be so; whether
    // it is shown and checked.
    void takePaperNumbers(bool taken);
    bool paperNumbersShown();
    // The question preview on what a reader read, with the lines of each
    // question when given (as a test paper's reader will), shown modally
    // over the editor; inPreview drives it as above.
    void showQuestionPreview(const tk::files::ReadOutcome &read, const QStringList &sourceLines,
                             const std::function<void()> &inPreview);

    // ------------------------------------------ results, deleting, finding

    // "成绩" → "成绩查询": the results window, shown; null (the test failed)
    // when none appeared.
    ResultsWindow *openResults();
    ResultsWindow *resultsWindow(); // the one open, or null (the test failed)
    QTableView *resultsTable();
    QStringList resultsHeader();
    // The rows the table shows, top to bottom, each cell as shown.
    QList<QStringList> shownResults();
    QString resultsCountText(); // the count shown above the table
    // Types into the name filter (replacing what it held).
    void filterResults(const QString &text);
    // A click on a column's title; a second click turns the order around.
    void clickResultsHeader(int column);
    // "导出" answered with path (empty: cancelled) and the file type chosen
    // in its dialog; "清空成绩"; "刷新".
    using ResultsFileType = ResultsWindow::FileType;
    void exportResults(const QString &path, ResultsFileType type = ResultsFileType::Csv);
    void clearResults();
    void refreshResults();
    // Chooses the shown rows (positions in the table as shown), as a
    // ctrl-click on each does, and clicks "删除所选"; is that button enabled?
    void selectResults(const QList<int> &rows);
    void deleteSelectedResults();
    bool canDeleteResults();

    void deleteQuestion(); // "编辑" → "删除本题"
    // "编辑" → "删除本科目"; when the chooser opens afterwards, act runs on it
    // (shown modally); a chooser that act leaves open fails the test and is
    // closed. Returns whether a chooser was shown.
    bool deleteSubject(const std::function<void(SubjectChooserDialog &)> &act);
    QPushButton *deleteSubjectButton(); // "删除科目" in the chooser being driven
    void deleteSubjectInChooser();

    // Ctrl+F, the find box answered with text (or cancelled when text is
    // null); F3 and Shift+F3 in the editor.
    void find(const QString &text);
    // Runs on each find box while it is shown, before it is answered.
    std::function<void(QDialog *)> onFindBox;
    void findNext();
    void findPrevious();

private:
    // A key pressed in the editor window, made the active window first.
    void keyInEditor(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // Runs trigger; act runs on the subject chooser it shows modally, if any.
    bool withModalChooser(const std::function<void()> &trigger,
                          const std::function<void(SubjectChooserDialog &)> &act);
    // Opens the bank as the program does and makes the window.
    void startProgram();
    template<typename T>
    T *find(QWidget *root, const char *name, const char *where);
    QWidget *editor() { return m_window.get(); }
    QWidget *fieldWidget(Field which);
    void triggerMenuCommand(const char *name);
    // Runs trigger; inPreview runs on a preview it shows (see importFile).
    void withPreview(const std::function<void()> &trigger, const std::function<void()> &inPreview);
    QList<QStringList> tableTexts(const char *table, bool rowNumbers);

    const TestBank &m_testBank;
    BoxRecorder &m_boxes;
    tk::QuestionBank m_bank;
    tk::WriteAccess m_writeAccess;
    std::unique_ptr<QuestionEditorWindow> m_window;
    std::unique_ptr<SubjectChooserDialog> m_ownChooser;
    QPointer<SubjectChooserDialog> m_startUpChooser;
    QList<FileDialog> m_asked;
    QPointer<QDialog> m_preview;
};

} // namespace tktest
