#pragma once

#include "practice/answerlog.h"
#include "practice/mistakebook.h"
#include "practice/practicesession.h"
#include "settings/writeaccess.h"

#include <QMainWindow>
#include <QRect>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QTimer;
namespace tk {
class QuestionBank;
}
namespace Ui {
class PracticeWindow;
}

// The practice client's main window: the student logs in before it opens,
// then runs timed exercises of questions drawn from the subject. The rules
// are the session's; the window shows them, plays the sounds and opens the
// settings and the leaderboard.
class PracticeWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit PracticeWindow(tk::QuestionBank &bank, QWidget *parent = nullptr);
    ~PracticeWindow() override;

    const tk::PracticeSession &session() const { return m_session; }
    // For tests: the clock, the seed, a size the settings window refuses.
    tk::PracticeSession &session() { return m_session; }

    // The start-up: the login comes back until its subject can be read; then
    // the window makes its controls, the exercise size is read and the
    // window is ready, idle. False when the student left the login: the
    // program ends. The handlers below serve the window after a login.
    bool logIn();

    // What this run can write, as start-up found and said it
    // (tk::tellWriteAccess): a mistake book that cannot be written is not
    // reported again at the end of each exercise, and a bank that cannot be
    // written shows in the window's title. Before logIn().
    void setWriteAccess(const tk::WriteAccess &access);

    // The folder of the sounds ok.wav and error.wav: wav/ beside the program
    // (program files, not data: an installed copy keeps its data elsewhere).
    // For tests: another folder.
    void setSoundFolder(const QString &folder) { m_soundFolder = folder; }

    // Puts the stored exercise size in force as it stands, 30 when the stored
    // text is no number of at least 1; creates config.ini when it is missing
    // (not when start-up found that it cannot be written, and said so).
    // Throws tk::Error when it cannot be created (the size is 30 then).
    void loadExerciseSize();

    // "开  始" / "重新开始": a new exercise, or the reason there is none.
    void startExercise();
    // One of the answer buttons: marks the choice; the choice on the last
    // question completes the exercise.
    void markChoice(int slot);
    // A 多选 question: a box ticked or unticked, and "确定", which marks the
    // boxes ticked as one answer (on the last question it completes).
    void chooseSlot(int slot, bool chosen);
    void markChosen();
    // "下一题", once a choice allows it.
    void showNextQuestion();
    // "查看答案": shows the correct slot, five seconds on the clock.
    void peekAnswer();
    // The clock's tick.
    void updateClock();
    // Menu "设置" → "参数": the exercise-size dialog.
    void openExerciseSize();
    // Menu "练习" → "查看本次错题" (and "本次错题" in the leaderboard): the
    // review of the exercise just completed.
    void openReview();
    // Menu "练习" → "错题练习": an exercise drawn from the student's mistake
    // book for the subject, marked and timed like any other; at its end a
    // summary instead of a stored result and the leaderboard.
    void startBookExercise();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The controls, the window's size and place, the clock and the choices.
    void buildControls();
    // Lays out the question on screen. Throws tk::Error on a database error.
    void showQuestion();
    // Fits "第   题" and the question number in its gap to the number shown.
    void layOutQuestionNumber();
    // Stores the result and shows the leaderboard. A result that cannot be
    // stored (a bank this run cannot write, a full disk, a lock) ends the
    // exercise all the same: a summary gives its numbers and why it was not
    // stored, then the leaderboard shows the stored results without it (when
    // it can be read), the review opens as after any exercise and the
    // mistake book learns of it.
    void completeExercise();
    // What the student is told of a result that was not stored, and why;
    // also why the leaderboard cannot be read, when it cannot. mayBeStored:
    // the connection broke after the result was sent, so it may have been
    // stored or not (tk::Error::outcomeUnknown), and the words say so.
    static QString notStoredSummary(const tk::ExerciseResult &result, const QString &why,
                                    const std::optional<QString> &boardUnread, bool mayBeStored);
    // What both kinds of start do once the session has drawn its deck.
    void beginExercise(tk::PracticeSession::Start started);
    // Hands the completed exercise's outcomes to the mistake book. A book
    // that cannot be used is reported the first time only; nothing when it
    // fails.
    std::optional<tk::MistakeBook::Change> updateBook();
    void reportBookError(const QString &message);
    // Keeps the completed exercise in the answer log, once per exercise, when
    // the student has seen its end (the leaderboard or the summary closed):
    // the exercise never waits for it. A log that cannot be used is
    // reported the first time only; the exercise is over all the same.
    void keepInLog();
    // The book exercise's own end: the counts and what left the book.
    void showBookSummary(const std::optional<tk::MistakeBook::Change> &change);
    // Shows the mark of an answer; the answer on the last question
    // completes the exercise.
    void showMark(const tk::PracticeSession::Mark &mark);
    void clearChoice();
    void setQuestionAreaVisible(bool visible);
    // The answer controls of the kind on screen: the buttons or the boxes
    // with "确定" and the hint, and the slots shown (C and D hidden for a
    // question of two options).
    void showKind();
    bool questionShown() const;

    enum class Sound { Right, Wrong };
    // Stops any sound and plays wav/ok.wav or wav/error.wav when it exists.
    void play(Sound sound);
    void stopSounds();

    std::unique_ptr<Ui::PracticeWindow> ui; // none before the login
    tk::QuestionBank &m_bank;
    tk::PracticeSession m_session;
    bool m_started = false; // the start button has been pressed in this run
    QButtonGroup *m_choices = nullptr;
    QAbstractButton *m_boxes[4] = {}; // 多选: the boxes of slots A to D
    // The answer rows as the form places them, for four options.
    QRect m_choicesBox, m_boxesBox, m_confirmBox;
    QTimer *m_clock = nullptr;
    QRect m_numberFrameBox; // "第   题" as the form places it
    tk::MistakeBook m_book;
    bool m_bookErrorShown = false; // the book's trouble is told once a run
    tk::AnswerLog m_log;
    bool m_logErrorShown = false;  // the log's trouble is told once a run
    bool m_exerciseLogged = false; // the completed exercise is in the log
    bool m_settingsWritable = true; // config.ini can be made or written
    QAction *m_reviewAction = nullptr;
    QAction *m_bookExerciseAction = nullptr;
    // Sound effects (QSoundEffect, from the sound module) made on the first
    // sound due: until then neither Qt Multimedia is loaded nor an audio
    // device touched.
    QObject *m_rightSound = nullptr;
    QObject *m_wrongSound = nullptr;
    QString m_soundFolder;
};
