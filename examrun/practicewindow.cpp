#include "practicewindow.h"
#include "ui_practicewindow.h"

#include "dialogs.h"
#include "exercisesizedialog.h"
#include "leaderboarddialog.h"
#include "numbergap.h"
#include "reviewdialog.h"
#include "settings/sizesetting.h"
#include "store/questionbank.h"
#include "studentlogindialog.h"
#include "titlebar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QCoreApplication>
#include <QLibrary>
#include <QTimer>
#include <QUrl>

#include <QtMath>

PracticeWindow::PracticeWindow(tk::QuestionBank &bank, QWidget *parent)
    : QMainWindow(parent), m_bank(bank), m_session(bank), m_book(bank), m_log(bank),
      m_soundFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/wav"))
{
    // The controls are made once the student has logged in: the login is
    // the first window, and nothing of this one is needed before it shows.
}

PracticeWindow::~PracticeWindow() = default;

void PracticeWindow::setWriteAccess(const tk::WriteAccess &access)
{
    // Start-up's message counts as the one telling of the run. The answer
    // log lies beside the book: a folder that refuses the book refuses it
    // too, and the student is not told twice that the run keeps nothing.
    // On the class server the log is the server's, whatever the folder.
    if (!access.keeps(tk::WriteAccess::Loss::MistakeBook)) {
        m_bookErrorShown = true;
        m_logErrorShown = !m_log.onServer();
    }
    m_settingsWritable = access.keeps(tk::WriteAccess::Loss::Settings);
}

void PracticeWindow::buildControls()
{
    ui = std::make_unique<Ui::PracticeWindow>();
    ui->setupUi(this);
    // A title and the close button only: the window closes through the
    // window system's close command (Alt+F4). Its size is fixed: the form's
    // client area with the menu bar on top.
    setWindowFlags(closableTitleBar(Qt::Window));
    if (m_bank.writesRefused())
        setWindowTitle(windowTitle() + QStringLiteral("（只读：成绩不会保存）"));
    setFixedSize(centralWidget()->minimumSize() + QSize(0, menuBar()->sizeHint().height()));
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    // "第   题" with the number in its gap: laid out for each question.
    m_numberFrameBox = ui->Label4->geometry();

    m_choices = new QButtonGroup(this);
    m_choices->setExclusive(true);
    m_choices->addButton(ui->AdvOfficeRadioGroup1_A, 0);
    m_choices->addButton(ui->AdvOfficeRadioGroup1_B, 1);
    m_choices->addButton(ui->AdvOfficeRadioGroup1_C, 2);
    m_choices->addButton(ui->AdvOfficeRadioGroup1_D, 3);
    // idClicked: also a click on the button already chosen is marked again.
    connect(m_choices, &QButtonGroup::idClicked, this, &PracticeWindow::markChoice);

    // 多选: a box per slot, ticked and unticked by the mouse, the keys A-D and
    // 1-4 and Space, then "确定" (or Enter) marks them together.
    QAbstractButton *const boxes[4] = { ui->multipleChoice_A, ui->multipleChoice_B,
                                        ui->multipleChoice_C, ui->multipleChoice_D };
    for (int slot = 0; slot < 4; ++slot) {
        m_boxes[slot] = boxes[slot];
        connect(boxes[slot], &QAbstractButton::toggled, this,
                [this, slot](bool chosen) { chooseSlot(slot, chosen); });
    }
    connect(ui->confirmChoices, &QPushButton::clicked, this, &PracticeWindow::markChosen);
    m_choicesBox = ui->AdvOfficeRadioGroup1->geometry();
    m_boxesBox = ui->multipleChoices->geometry();
    m_confirmBox = ui->confirmChoices->geometry();

    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("tmr1"));
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &PracticeWindow::updateClock);

    connect(ui->spSkinButton1, &QPushButton::clicked, this, &PracticeWindow::startExercise);
    connect(ui->N3, &QAction::triggered, this, &PracticeWindow::openExerciseSize);

    // "练习", beside "设置": the review of the exercise just completed, and
    // exercises from the mistake book.
    QMenu *practice = menuBar()->addMenu(QStringLiteral("练习"));
    practice->setObjectName(QStringLiteral("practiceMenu"));
    m_reviewAction = practice->addAction(QStringLiteral("查看本次错题"));
    m_reviewAction->setObjectName(QStringLiteral("reviewAction"));
    m_reviewAction->setEnabled(false);
    m_bookExerciseAction = practice->addAction(QStringLiteral("错题练习"));
    m_bookExerciseAction->setObjectName(QStringLiteral("bookExerciseAction"));
    connect(m_reviewAction, &QAction::triggered, this, &PracticeWindow::openReview);
    connect(m_bookExerciseAction, &QAction::triggered, this, &PracticeWindow::startBookExercise);
    ui->Label21->installEventFilter(this);
    ui->Label22->installEventFilter(this);
}

// ------------------------------------------------------------------ start-up

bool PracticeWindow::logIn()
{
    bool loggedIn = false;
    tk::guarded(this, [&] {
        // The login comes back, with both boxes as they were, until its
        // subject can be read, or until it is left without a login. It and
        // its error box are centred on the desktop, where this window opens.
        StudentLoginDialog login(m_bank);
        for (;;) {
            if (login.exec() != QDialog::Accepted)
                return;
            const auto open = [&] { m_session.openSubject(login.subject(), login.studentName()); };
            if (tk::guarded(nullptr, open))
                break;
        }
        loggedIn = true;
        if (!ui)
            buildControls();
        // A settings file that cannot be created is reported; start-up goes
        // on with the default size.
        tk::guarded(this, [&] { loadExerciseSize(); });
        m_session.applyExerciseSize(m_session.exerciseSize());
        ui->Label17->setText(m_session.studentName());
    });
    return loggedIn;
}

void PracticeWindow::loadExerciseSize()
{
    const tk::SizeSetting setting(m_bank.programDir());
    m_session.setExerciseSize(tk::SizeSetting::defaultSize);
    if (setting.exists()) {
        m_session.setExerciseSize(tk::SizeSetting::sizeOf(setting.read()));
        return;
    }
    if (m_settingsWritable)
        setting.write(QString::number(tk::SizeSetting::defaultSize));
}

void PracticeWindow::closeEvent(QCloseEvent *event)
{
    if (m_clock)
        m_clock->stop();
    stopSounds();
    m_session.dropExercise();
    QMainWindow::closeEvent(event);
}

// ------------------------------------------------------------------ settings

void PracticeWindow::openExerciseSize()
{
    tk::guarded(this, [&] {
        ExerciseSizeDialog dialog(m_bank, m_session.subject(), this, m_settingsWritable);
        dialog.exec();
        if (const std::optional<qint32> size = dialog.exerciseSize())
            m_session.applyExerciseSize(*size);
    });
}

// ------------------------------------------------------------------ exercise

bool PracticeWindow::questionShown() const
{
    return ui && (!ui->AdvOfficeRadioGroup1->isHidden() || !ui->multipleChoices->isHidden())
            && m_session.hasQuestion();
}

void PracticeWindow::setQuestionAreaVisible(bool visible)
{
    for (QWidget *w : { static_cast<QWidget *>(ui->Label2), static_cast<QWidget *>(ui->Label3),
                        static_cast<QWidget *>(ui->Label4), static_cast<QWidget *>(ui->Label5),
                        static_cast<QWidget *>(ui->Label6), static_cast<QWidget *>(ui->Label7),
                        static_cast<QWidget *>(ui->Label8), static_cast<QWidget *>(ui->Label9),
                        static_cast<QWidget *>(ui->Label10), static_cast<QWidget *>(ui->Label11),
                        static_cast<QWidget *>(ui->Label12), static_cast<QWidget *>(ui->Label21),
                        static_cast<QWidget *>(ui->Label22),
                        static_cast<QWidget *>(ui->AdvOfficeRadioGroup1),
                        static_cast<QWidget *>(ui->txt1) })
        w->setVisible(visible);
    if (!visible) {
        ui->Label23->hide();
        ui->img1->hide();
        ui->img2->hide();
        ui->multipleChoices->hide();
        ui->multipleHint->hide();
    }
}

void PracticeWindow::showKind()
{
    const bool multiple = m_session.kind() == tk::QuestionKind::Multiple;
    const bool four = m_session.optionCount() > 2;
    ui->AdvOfficeRadioGroup1->setVisible(!multiple);
    ui->multipleChoices->setVisible(multiple);
    ui->multipleHint->setVisible(multiple);
    for (QWidget *w : { static_cast<QWidget *>(ui->Label6), static_cast<QWidget *>(ui->Label7),
                        static_cast<QWidget *>(ui->Label11), static_cast<QWidget *>(ui->Label12),
                        static_cast<QWidget *>(ui->AdvOfficeRadioGroup1_C),
                        static_cast<QWidget *>(ui->AdvOfficeRadioGroup1_D),
                        static_cast<QWidget *>(ui->multipleChoice_C),
                        static_cast<QWidget *>(ui->multipleChoice_D) })
        w->setVisible(four);

    // Two options: each row as narrow as its two answers, on the same centre.
    const auto fitted = [four](const QRect &box, int rightEdge) {
        if (four)
            return box;
        QRect narrow = box;
        narrow.setWidth(rightEdge);
        narrow.moveLeft(box.center().x() - rightEdge / 2);
        return narrow;
    };
    const int buttonsMargin = ui->AdvOfficeRadioGroup1_A->geometry().left();
    ui->AdvOfficeRadioGroup1->setGeometry(
            fitted(m_choicesBox, ui->AdvOfficeRadioGroup1_B->geometry().right() + 1 + buttonsMargin));
    QRect confirm = m_confirmBox;
    if (!four)
        confirm.moveLeft(ui->multipleChoice_C->geometry().left());
    ui->confirmChoices->setGeometry(confirm);
    ui->multipleChoices->setGeometry(
            fitted(m_boxesBox, confirm.right() + 1 + m_boxesBox.width() - m_confirmBox.right() - 1));
}

void PracticeWindow::clearChoice()
{
    m_choices->setExclusive(false);
    for (QAbstractButton *b : m_choices->buttons())
        b->setChecked(false);
    m_choices->setExclusive(true);
    // The session starts every question with no box ticked.
    for (QAbstractButton *box : m_boxes) {
        const QSignalBlocker blocker(box);
        box->setChecked(false);
    }
    ui->confirmChoices->setEnabled(false);
}

void PracticeWindow::startExercise()
{
    tk::guarded(this, [&] { beginExercise(m_session.start()); });
}

void PracticeWindow::startBookExercise()
{
    tk::guarded(this, [&] {
        // Asked for by the student: a book that cannot be read is told
        // every time, and nothing starts.
        const QStringList pool =
                m_book.questionsToPractise(m_bank, m_session.subject(), m_session.studentName());
        if (pool.isEmpty()) {
            tk::showMessage(this, QStringLiteral("错题本中没有当前学科的题目, 无法开始错题练习!"));
            return;
        }
        beginExercise(m_session.startFrom(pool));
    });
}

void PracticeWindow::beginExercise(tk::PracticeSession::Start started)
{
    // A new exercise, or none: either way the last one's review is gone.
    m_reviewAction->setEnabled(false);
    if (started != tk::PracticeSession::Start::Started) {
        m_clock->stop();
        setQuestionAreaVisible(false);
        ui->Label16->clear();
        tk::showMessage(this, started == tk::PracticeSession::Start::NoQuestions
                                      ? QStringLiteral("当前题库没有题目, 无法开始练习!")
                                      : QStringLiteral("练习题目数必须大于 0, 请在 设置 → 参数 中修改!"));
        return;
    }
    if (!m_started) {
        ui->spSkinButton1->setText(QStringLiteral("重新开始"));
        m_started = true;
    }
    m_exerciseLogged = false;
    clearChoice();
    ui->Label21->setEnabled(false);
    m_clock->start();
    showQuestion();
}

void PracticeWindow::showQuestion()
{
    setQuestionAreaVisible(true);
    ui->Label23->hide();
    ui->img1->hide();
    ui->img2->hide();

    const qint32 number = m_session.position() + 1;
    ui->Label8->setText(QString::number(number));
    layOutQuestionNumber();
    ui->Label16->setText(QStringLiteral("%1 / %2").arg(number).arg(m_session.deck().size()));

    // A database error leaves the texts of the previous question. But a
    // connection to the class server that broke (the server restarted, the
    // network went) is said and the layout tried once more at once, the next
    // statement connecting again: the student goes on with this question's
    // own texts instead of the last one's.
    tk::PracticeSession::Layout layout;
    try {
        try {
            layout = m_session.layOut();
        } catch (const tk::Error &e) {
            if (!e.connectionLost())
                throw;
            tk::showError(this, e.message());
            layout = m_session.layOut();
        }
    } catch (...) {
        // The texts stay, the answer controls are those the session now
        // takes choices on.
        showKind();
        throw;
    }
    showKind();
    ui->txt1->setText(layout.text);
    QLabel *const slotText[4] = { ui->Label9, ui->Label10, ui->Label11, ui->Label12 };
    for (std::size_t slot = 0; slot < layout.options.size(); ++slot)
        slotText[slot]->setText(layout.options[slot]);
}

void PracticeWindow::layOutQuestionNumber()
{
    // The number stands in the gap of "第   题" (tk::numberGap), made as wide
    // as the number with a blank of the number's font on either side, never
    // closer than the font sets the frame's letters. The frame stays centred
    // where the form puts it, moved left when it would come close to the
    // question text, and the number's box is the gap itself, the number
    // centred in it.
    QLabel *const frame = ui->Label4;
    QLabel *const number = ui->Label8;
    if (!frame->text().contains(QLatin1Char(' ')))
        return;
    const QFontMetricsF numberMetrics(number->font());
    const qreal wanted = numberMetrics.horizontalAdvance(number->text())
            + 2 * numberMetrics.horizontalAdvance(QLatin1Char(' '));
    const tk::NumberGap gap = tk::numberGap(frame->text(), frame->font(), wanted);
    frame->setFont(gap.frameFont);

    // What shows runs from 第 to the end of 题; the label also counts the
    // spacing after 题 and centres the whole in its box.
    constexpr qreal clearOfText = 8;
    const qreal centre = m_numberFrameBox.left() + m_numberFrameBox.width() / 2.0;
    const qreal rightmost = ui->txt1->geometry().left() - clearOfText;
    const qreal shownLeft = qMax(qreal(0), qMin(centre - gap.shownWidth / 2, rightmost - gap.shownWidth));

    QRect box = m_numberFrameBox;
    box.setWidth(qMax(m_numberFrameBox.width(), qCeil(gap.textWidth) + 2));
    box.moveLeft(qRound(shownLeft - (box.width() - gap.textWidth) / 2));
    frame->setGeometry(box);

    const qreal gapLeft = box.left() + (box.width() - gap.textWidth) / 2 + gap.gapLeft;
    const int left = qRound(gapLeft);
    number->setGeometry(left, box.top(), qFloor(gapLeft + gap.gapWidth) - left, box.height());
}

void PracticeWindow::markChoice(int slot)
{
    tk::guarded(this, [&] {
        if (!questionShown())
            return;
        if (const std::optional<tk::PracticeSession::Mark> mark = m_session.markChoice(slot))
            showMark(*mark);
    });
}

void PracticeWindow::chooseSlot(int slot, bool chosen)
{
    m_session.setChosen(slot, chosen);
    ui->confirmChoices->setEnabled(!m_session.chosenSlots().isEmpty());
}

void PracticeWindow::markChosen()
{
    tk::guarded(this, [&] {
        if (!questionShown())
            return;
        if (const std::optional<tk::PracticeSession::Mark> mark = m_session.markChosen())
            showMark(*mark);
    });
}

void PracticeWindow::showMark(const tk::PracticeSession::Mark &mark)
{
    // "下一题" never leads past the deck.
    ui->Label21->setEnabled(m_session.nextAllowed());
    if (mark.right) {
        ui->img1->show();
        play(Sound::Right);
    } else {
        ui->img2->show();
        ui->img2->raise(); // the cross lies over the tick
        play(Sound::Wrong);
    }
    if (mark.last)
        completeExercise();
}

void PracticeWindow::completeExercise()
{
    // The clock stops first: the time stored is the one the clock shows.
    m_clock->stop();
    m_reviewAction->setEnabled(true);
    // An exercise from the book is neither stored nor ranked: easy re-runs
    // of known questions would crowd the leaderboard.
    if (m_session.isBookExercise()) {
        // The summary gives the time to the second: the clock shows it too.
        ui->Label2->setText(m_session.updateClock());
        // The log first, as below: the book's summary is a box the student
        // may end the program at.
        keepInLog();
        showBookSummary(updateBook());
        return;
    }
    try {
        const tk::ExerciseResult result = m_session.result();
        std::optional<QString> notStored;
        bool mayBeStored = false;
        try {
            m_bank.storeResult(result);
        } catch (const tk::Error &e) {
            notStored = e.message();
            mayBeStored = e.outcomeUnknown();
        }
        QPointer<LeaderboardDialog> board = new LeaderboardDialog(
                m_bank, tk::Attempt{ result.name, result.time, result.right, result.wrong }, this);
        board->setReviewAction([this] { openReview(); });
        bool boardRead = true;
        if (notStored) {
            // The board without the attempt, read before anything is said:
            // the summary also says when it cannot be read, and no board
            // opens then.
            board->setAttemptStored(false);
            std::optional<QString> unread;
            try {
                board->loadResults();
            } catch (const tk::Error &e) {
                unread = e.message();
                boardRead = false;
            }
            tk::showMessage(this, notStoredSummary(result, *notStored, unread, mayBeStored));
        }
        if (boardRead && board)
            board->exec();
        delete board.data();
    } catch (...) {
        // The exercise is over all the same: the log and the book learn of
        // it, the log first, so that a box of the book's never holds it
        // back (nor does a student who ends the program at that box lose it).
        keepInLog();
        updateBook();
        throw;
    }
    keepInLog();
    updateBook();
}

void PracticeWindow::keepInLog()
{
    if (m_exerciseLogged || !m_session.isComplete())
        return;
    m_exerciseLogged = true;
    try {
        m_log.store(tk::AnswerLog::fromSession(m_session, m_session.isBookExercise()
                                                                  ? tk::AnswerLog::ExerciseKind::MistakeBook
                                                                  : tk::AnswerLog::ExerciseKind::Practice));
    } catch (const tk::Error &e) {
        if (m_logErrorShown)
            return;
        m_logErrorShown = true;
        tk::showError(this, QStringLiteral("答题记录无法使用, 练习照常进行, 但本次练习不记入答题记录: %1")
                                    .arg(e.message()));
    }
}

QString PracticeWindow::notStoredSummary(const tk::ExerciseResult &result, const QString &why,
                                         const std::optional<QString> &boardUnread, bool mayBeStored)
{
    QString text = mayBeStored
            ? QStringLiteral("本次练习的成绩可能没有保存：与数据库服务器的连接在存入时断开，"
                             "无法知道服务器是否已收到这条成绩。为免存入两次，没有再次发送。\n原因：%1\n\n")
                      .arg(why)
            : QStringLiteral("本次练习的成绩没有保存。\n原因：%1\n\n").arg(why);
    text += QStringLiteral("%1：完成题目 %2，对 %3，错 %4，用时 %5\n")
                    .arg(result.name)
                    .arg(result.size)
                    .arg(result.right)
                    .arg(result.wrong)
                    .arg(result.time.isEmpty() ? QStringLiteral("00:00:00") : result.time);
    if (boardUnread)
        text += QStringLiteral("\n排行榜也不能读取：%1\n").arg(*boardUnread);
    else
        text += mayBeStored ? QStringLiteral("\n排行榜中是已保存的成绩；本次练习若已存入，也在其中。\n")
                            : QStringLiteral("\n排行榜中是已保存的成绩，没有本次练习。\n");
    text += QStringLiteral("本次错题可在“练习 → 查看本次错题”中查看。");
    return text;
}

std::optional<tk::MistakeBook::Change> PracticeWindow::updateBook()
{
    try {
        const QList<tk::PracticeSession::Outcome> outcomes = m_session.takeOutcomes();
        return m_book.record(m_session.subject(), m_session.studentName(), outcomes);
    } catch (const tk::Error &e) {
        reportBookError(e.message());
    }
    return std::nullopt;
}

void PracticeWindow::reportBookError(const QString &message)
{
    if (m_bookErrorShown)
        return;
    m_bookErrorShown = true;
    tk::showError(this, QStringLiteral("错题本无法使用, 本次练习照常进行, 但不记入错题本: %1")
                                .arg(message));
}

void PracticeWindow::showBookSummary(const std::optional<tk::MistakeBook::Change> &change)
{
    int clean = 0;
    int missed = 0;
    for (const tk::PracticeSession::QuestionRecord &record : m_session.records()) {
        if (record.missed())
            ++missed;
        else
            ++clean;
    }
    QString text = QStringLiteral("错题练习结束: 共 %1 题, 一次答对 %2 题, 答错或查看答案 %3 题, 用时 %4。")
                           .arg(m_session.records().size())
                           .arg(clean)
                           .arg(missed)
                           .arg(m_session.clockText().isEmpty() ? QStringLiteral("00:00:00")
                                                                : m_session.clockText());
    if (change)
        text += QStringLiteral("\n移出错题本 %1 题。").arg(change->left + change->dropped);
    tk::showMessage(this, text);
}

void PracticeWindow::openReview()
{
    tk::guarded(this, [&] {
        if (!m_session.isComplete())
            return;
        ReviewDialog review(m_session.review(), int(m_session.deck().size()),
                            QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                              : this);
        review.exec();
    });
}

void PracticeWindow::showNextQuestion()
{
    tk::guarded(this, [&] {
        if (!ui->Label21->isEnabled() || !m_session.next())
            return;
        clearChoice();
        ui->Label21->setEnabled(false);
        showQuestion();
    });
}

void PracticeWindow::peekAnswer()
{
    ui->Label23->setText(QStringLiteral("标准答案: ") + m_session.peek());
    ui->Label23->show();
}

void PracticeWindow::updateClock()
{
    ui->Label2->setText(m_session.updateClock());
}

// ------------------------------------------------------------------ input

bool PracticeWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == ui->Label21 || watched == ui->Label22)) {
        auto *label = static_cast<QWidget *>(watched);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())
            && label->isEnabled()) {
            if (watched == ui->Label21)
                showNextQuestion();
            else
                peekAnswer();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void PracticeWindow::keyPressEvent(QKeyEvent *event)
{
    if (questionShown()) {
        const bool multiple = m_session.kind() == tk::QuestionKind::Multiple;
        int slot = -1;
        switch (event->key()) {
        case Qt::Key_A: case Qt::Key_1: slot = 0; break;
        case Qt::Key_B: case Qt::Key_2: slot = 1; break;
        case Qt::Key_C: case Qt::Key_3: slot = 2; break;
        case Qt::Key_D: case Qt::Key_4: slot = 3; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // 多选: boxes ticked and not marked as they stand are marked
            // first; then Enter goes on, as after a choice.
            if (multiple && m_session.chosenUnmarked()) {
                markChosen();
                return;
            }
            if (ui->Label21->isEnabled()) {
                showNextQuestion();
                return;
            }
            break;
        default:
            break;
        }
        const Qt::KeyboardModifiers other =
                event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (slot >= 0 && other == Qt::NoModifier) {
            // The slots not shown (C and D of two options) take no key.
            if (slot < m_session.optionCount())
                (multiple ? m_boxes[slot] : m_choices->button(slot))->click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

// ------------------------------------------------------------------ sounds

namespace {

// A QSoundEffect made by the sound module beside the program, which is loaded
// the first time; null when the module cannot be loaded (no sound then).
QObject *newSoundEffect(QObject *parent)
{
    using Factory = QObject *(*)(QObject *);
    static const auto factory = reinterpret_cast<Factory>(QLibrary::resolve(
            QCoreApplication::applicationDirPath() + QStringLiteral("/examrun_sound"),
            "tkNewSoundEffect"));
    return factory ? factory(parent) : nullptr;
}

} // namespace

void PracticeWindow::stopSounds()
{
    for (QObject *effect : { m_rightSound, m_wrongSound }) {
        if (effect)
            QMetaObject::invokeMethod(effect, "stop");
    }
}

void PracticeWindow::play(Sound sound)
{
    stopSounds();
    const bool right = sound == Sound::Right;
    const QString path = QDir(m_soundFolder).filePath(right ? QStringLiteral("ok.wav")
                                                             : QStringLiteral("error.wav"));
    if (!QFileInfo(path).isFile())
        return;
    // Made when the first sound is due: without sound files no audio device
    // is touched, and the sound backend is not loaded at start-up.
    QObject *&effect = right ? m_rightSound : m_wrongSound;
    if (!effect) {
        effect = newSoundEffect(this);
        if (!effect)
            return;
        effect->setObjectName(right ? QStringLiteral("okSound") : QStringLiteral("errorSound"));
    }
    const QUrl url = QUrl::fromLocalFile(path);
    if (effect->property("source").toUrl() != url)
        effect->setProperty("source", url);
    QMetaObject::invokeMethod(effect, "play");
}
