#pragma once

// Drives the practice client's windows from a test: the student login, the
// practice window, the exercise-size dialog and the leaderboard, on the
// program's own bank class, through their controls. Only this driver knows
// the controls' object names.
//
// Every lookup is checked: a control or window that is not there fails the
// running test with a message naming it, and the verb does nothing more (a
// reader then gives an empty or neutral value); nothing is ever called on a
// null widget.

#include "boxrecorder.h"
#include "leaderboarddialog.h"
#include "practice/ranking.h"
#include "practicewindow.h"
#include "settings/writeaccess.h"
#include "store/questionbank.h"
#include "testbank.h"

#include <QFont>
#include <QAccessible>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ExerciseSizeDialog;
class ReviewDialog;
class QTableWidget;
class StudentLoginDialog;

namespace tktest {

class PracticeDriver
{
public:
    // The program's start: what the program folder lets this user write
    // said as the program says it (tk::tellWriteAccess), the bank of the test
    // bank's program folder, opened the way the program opens it, then the
    // practice window, not yet
    // shown, on the test's clock (now) and with a fixed seed for its draws.
    explicit PracticeDriver(const TestBank &testBank);
    // The same on another store (the class server's): the bank in the test
    // bank's program folder reaches its data through store.
    PracticeDriver(const TestBank &testBank, std::unique_ptr<tk::BankStore> store);
    ~PracticeDriver();
    PracticeDriver(const PracticeDriver &) = delete;
    PracticeDriver &operator=(const PracticeDriver &) = delete;

    tk::QuestionBank &bank() { return m_bank; }
    PracticeWindow &window() { return *m_window; }
    tk::PracticeSession &session() { return m_window->session(); }

    // Lets go of the bank file and its locks, so that it can be read or
    // changed from outside; the program's next operation opens it again.
    void releaseBank() { m_bank.close(); }

    // The 32-bit millisecond tick the exercise clock reads.
    quint32 now = 1000;

    // --------------------------------------------------------- student login
    //
    // The verbs work on the login being driven: the one newLogin() made, or
    // the one start-up shows, while an action of startUp() runs.

    // A login of the test's own on the bank, not shown. It replaces an
    // earlier one.
    StudentLoginDialog &newLogin();
    StudentLoginDialog *login();

    QStringList offeredSubjects();
    QString subjectText();
    QStringList offeredNames();
    QString nameText();
    int nameIndex(); // -1 for none
    bool nameBoxHasFocus();
    void typeSubject(const QString &text);
    void typeName(const QString &text);
    void fillLogin(const QString &subject, const QString &name);
    void keyInSubjectBox(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void keyInNameBox(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Typed key by key, as a student types: a mouse click into the box, all
    // its text selected and typed over. Keys of a Latin keyboard only
    // (letters, digits, blanks). Waits for the login to be the active window
    // first, so that the focus moves as on screen.
    void typeKeysInSubjectBox(const QString &keys);
    void typeKeysInNameBox(const QString &keys);
    // A key on the login itself, outside both boxes.
    void keyOnLogin(Qt::Key key);
    // How "登录" is pressed: a mouse click on it, or Enter in the name box.
    enum class Press { Click, Enter };
    void pressLogIn(Press how = Press::Click);
    // The window system's close command (what Alt+F4 or the title bar's menu
    // send): the login is left.
    void leaveLogin();

    // ---------------------------------------------------------------- start-up

    // Runs the window's start-up; act runs on every showing of its login
    // (showing 1, 2, ...). A login that act leaves open fails the test and
    // is closed. Returns what start-up returns: whether the student logged in.
    bool startUp(const std::function<void(int showing)> &act);
    // Start-up with subject and name typed into the login and "登录" clicked.
    // A login that comes back fails the test.
    bool logIn(const QString &subject, const QString &name);

    // ---------------------------------------------------------- the practice

    // Shows the window and waits until it is on screen.
    bool show();
    // The window system's close command on the practice window.
    void closeWindow();
    // The caption buttons a window of the client asks the window system for
    // (close, minimise, maximise, help; the window menu is no button): all of
    // them when it leaves the choice to the window system.
    static Qt::WindowFlags captionButtons(const QWidget *window);
    // Any control of the window by its object name, for its look.
    QWidget *control(const char *name);
    // What a control of one of the client's windows (the practice window, or
    // a dialog being driven) is called for assistive tools: the name set on
    // it, or else the name its caption gives it.
    QString accessibleName(QWidget *window, const char *control);
    // What assistive tools read from a control's accessible interface: its
    // name or its description.
    QString spokenText(QWidget *window, const char *control, QAccessible::Text which);

    void start(); // "开  始" / "重新开始"
    QString startCaption();
    // Clicks the answer button of slot 0 to 3 ("A" to "D").
    void choose(int slot);
    // The slot the session counts right, and one shown that it counts
    // wrong. No slot is right on a question without a correct option, nor a
    // single one on a 多选 question: the test fails.
    int rightSlot();
    int wrongSlot();
    void chooseRight();
    void chooseWrong();
    // A key pressed on the answer buttons (as when one has the focus), or on
    // the window.
    void keyOnChoices(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void keyOnWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // How "下一题" and "查看答案" are clicked: by running what a click runs,
    // also while the window is not on screen, or by the mouse.
    enum class By { Handler, Mouse };
    void next(By by = By::Handler);
    void peek(By by = By::Handler);

    // A 多选 question: its boxes, one per slot, and "确定". The window must
    // be shown for the mouse.
    //
    // A mouse click on the box of slot 0 to 3: ticks or unticks it.
    void tick(int slot);
    // Ticks exactly the slots of these letters ("AC"), clicking the boxes
    // that differ.
    void tickSlots(const QString &slotLetters);
    QString tickedSlots(); // the boxes ticked, as slot letters in slot order
    // "确定": by running what a click runs, or by a mouse click.
    void confirm(By by = By::Handler);
    bool isConfirmEnabled();
    // The right slots of the question on screen as the session has them
    // ("AC"); a question without a right slot fails the test. And a wrong
    // set: the right one with its last slot put in place of a wrong one, or
    // one slot short when every slot shown is right.
    QString rightSlots();
    QString wrongSlots();
    // A key sent to the box of slot A (as when a box has the focus).
    void keyOnBoxes(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // The clock's tick, and the clock moved on by ms before a tick.
    void tickClock();
    void elapse(quint32 ms);

    QString clock();          // the elapsed-time text
    QString counter();        // "3 / 30"
    QString questionNumber(); // the number in "第   题"
    QString questionText();
    QString option(int slot);
    QString revealed(); // "标准答案: B"
    QString studentName();
    // Where a label draws: the pixel columns it inks (each once, left to
    // right) and its topmost and lowest inked rows, in the coordinates of the
    // question area; top and bottom are -1 when nothing is inked.
    struct Ink
    {
        QList<int> columns;
        int top = -1;
        int bottom = -1;
    };
    // The question number and its frame "第   题" as they stand, each drawn
    // alone on the window (which must be shown): every pixel that differs
    // from the window drawn without both.
    struct NumberInk
    {
        Ink frame;
        Ink number;
        QString frameText;
        QFont frameFont;
        QString numberText;
        QFont numberFont;
        int questionTextLeft = 0; // where the question text's box starts
    };
    NumberInk questionNumberInk();

    // What would be on screen were the window shown (on screen when it is).
    bool isQuestionShown();
    bool areChoicesShown(); // the answer buttons of one answer
    bool areBoxesShown();   // the boxes of 多选 with "确定"
    QString multipleHint(); // the hint beside the boxes; "" when it is not shown
    // The slot's line (its letter and option text) and its button and box
    // as shown: false for C and D of a question of two options.
    bool isSlotShown(int slot);
    // Where a control stands in the question area.
    QRect geometryOf(const char *name);
    bool isTicked();
    bool isCrossed();
    bool isRevealShown();
    bool isNextEnabled();
    int checkedSlot(); // -1 for none
    bool isClockRunning();
    int clockInterval();
    // The players made so far (none until a sound is due): objects of the
    // sound module with a "source" (the file's URL) and "play" and "stop";
    // QSoundEffect on Linux, the system's player on Windows.
    QObject *rightSound();
    QObject *wrongSound();
    int soundPlayers();

    // ---------------------------------------------------- exercise-size dialog
    //
    // The verbs work on the dialog being driven: the one newSettings() made,
    // or the one the menu opens, while the action of openSettings() runs.

    // A dialog of the test's own on the bank and subject, not shown.
    ExerciseSizeDialog &newSettings(const QString &subject);
    ExerciseSizeDialog *settings();
    // Menu "设置" → "参数"; act runs on the dialog. A dialog that act leaves
    // open fails the test and is closed.
    void openSettings(const std::function<void()> &act);
    QString sizeText();
    QString countText(); // "当前题库总题目: 120"
    void typeSize(const QString &text);
    void saveSize(); // "保存设置"
    // The window system's close command, a key on the dialog, and a key in
    // the size box (the control that has the focus when it opens).
    void closeSettings();
    void keyOnSettings(Qt::Key key);
    void keyInSizeBox(Qt::Key key);

    // ------------------------------------------------------------ leaderboard
    //
    // The verbs work on the board the test made with newLeaderboard().

    // A board of the test's own on the bank for this attempt, not shown.
    LeaderboardDialog &newLeaderboard(const tk::Attempt &attempt);
    LeaderboardDialog *leaderboard();
    QTableWidget *grid();
    QStringList gridRow(int row); // the six cells' texts; empty texts where there is no cell
    QStringList namesShown();     // the names of the filled rows, in rank order
    int currentRow();
    int currentColumn();
    QList<int> selectedRows(); // each selected row once
    void closeLeaderboard();   // "关闭"
    void leaveLeaderboard();   // the window system's close command

    // Every leaderboard the practice window opens is read while it is open
    // and closed through "关闭". What each one showed, in order:
    struct BoardShown
    {
        tk::Attempt attempt;
        int currentRow = -1;
        QStringList currentCells;
        bool clockRunning = true;
    };
    const QList<BoardShown> &leaderboardsShown() const { return m_boardsShown; }
    // Runs on each leaderboard the practice window opens, after it was read
    // and before "关闭".
    std::function<void(LeaderboardDialog *)> onLeaderboard;

    // ------------------------------------------- menu "练习", review, book
    //
    // The review verbs work on the review being shown, while the action of
    // openReview() or reviewFromLeaderboard() runs; a review the action
    // leaves open is closed after it.

    // The menu bar's menus, by title, in order.
    QStringList menuTitles();
    bool isReviewEnabled(); // "练习" → "查看本次错题"
    // "练习" → "查看本次错题". False when no review opened.
    bool openReview(const std::function<void()> &act);
    // "本次错题" in a leaderboard the practice window opened (in onLeaderboard).
    bool hasReviewButton(LeaderboardDialog *board);
    bool reviewFromLeaderboard(LeaderboardDialog *board, const std::function<void()> &act);
    ReviewDialog *review();
    QString reviewTitle();
    QString reviewSummary();
    // The review's text as shown, line by line, without empty lines.
    QStringList reviewLines();
    // Where the review's text stands: its vertical scroll position and the
    // room it has; and whether a line of it is wider than its box.
    int reviewScroll();
    int reviewScrollMaximum();
    bool reviewTextWiderThanBox();
    void keyOnReview(Qt::Key key);
    QWidget *reviewFocus(); // the control of the review with the focus
    void closeReview();     // "关闭"
    // "练习" → "错题练习".
    void bookExercise();

private:
    bool controlsBuilt(const char *verb);
    // Looks at what the run can write and opens the bank as the program
    // does, and makes the window.
    void startProgram(tk::WriteUse use);
    class ShowWatcher;
    template<typename T>
    T *find(QWidget *root, const char *name, const char *where);
    QWidget *practice() { return m_window.get(); }
    // Reads a leaderboard the practice window opened, then closes it.
    void readBoard(LeaderboardDialog *board);

    tk::QuestionBank m_bank;
    std::unique_ptr<PracticeWindow> m_window;
    std::unique_ptr<ShowWatcher> m_boardWatcher;
    QList<BoardShown> m_boardsShown;

    std::unique_ptr<StudentLoginDialog> m_ownLogin;
    QPointer<StudentLoginDialog> m_startUpLogin;
    std::unique_ptr<ExerciseSizeDialog> m_ownSettings;
    QPointer<ExerciseSizeDialog> m_menuSettings;
    std::unique_ptr<LeaderboardDialog> m_ownBoard;
    QPointer<ReviewDialog> m_review;
    // Runs act on the review that trigger opens.
    bool watchReview(const std::function<void()> &trigger, const std::function<void()> &act);
};

} // namespace tktest
