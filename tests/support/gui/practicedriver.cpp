#include "practicedriver.h"

#include "dialogs.h"
#include "exercisesizedialog.h"
#include "programstart.h"
#include "reviewdialog.h"
#include "studentlogindialog.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTextBrowser>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <QTimer>
#include <QWindow>

namespace tktest {

namespace {

void fail(const QString &message)
{
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

// The labels of the option texts, slot A to D.
const char *const optionLabels[] = { "Label9", "Label10", "Label11", "Label12" };

const char *choiceBox(int slot)
{
    static const char *const names[] = { "multipleChoice_A", "multipleChoice_B", "multipleChoice_C",
                                         "multipleChoice_D" };
    return slot >= 0 && slot < 4 ? names[slot] : nullptr;
}

// The letter and option labels of slot A to D.
const char *const slotLabels[] = { "Label3", "Label5", "Label6", "Label7" };

const char *choiceButton(int slot)
{
    static const char *const names[] = { "AdvOfficeRadioGroup1_A", "AdvOfficeRadioGroup1_B",
                                         "AdvOfficeRadioGroup1_C", "AdvOfficeRadioGroup1_D" };
    return slot >= 0 && slot < 4 ? names[slot] : nullptr;
}

// The window system's close command: a close event delivered the way the
// platform delivers Alt+F4 or "Close" from the title bar's menu.
void closeByWindowSystem(QWidget *window)
{
    if (QWindow *handle = window->windowHandle())
        handle->close();
    else
        window->close(); // never shown: no platform window to close
}

// Types keys into an editable box as a student does: a click into it, all
// its text selected, then the keys.
void typeKeys(QComboBox *box, const QString &keys)
{
    QWidget *window = box->window();
    if (!window->isActiveWindow() && !QTest::qWaitForWindowActive(window)) {
        fail(QStringLiteral("the %1 never became the active window")
                     .arg(QString::fromLatin1(window->metaObject()->className())));
        return;
    }
    QWidget *field = box->lineEdit() ? static_cast<QWidget *>(box->lineEdit()) : box;
    QTest::mouseClick(field, Qt::LeftButton);
    QWidget *focus = QApplication::focusWidget();
    if (focus != box && focus != box->lineEdit()) {
        fail(QStringLiteral("a click into \"%1\" left the focus elsewhere").arg(box->objectName()));
        return;
    }
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, keys);
}

} // namespace

// Runs an action on every window of type T shown from now on, inside the
// loop of a modal window once it runs; for as long as the watcher lives.
class PracticeDriver::ShowWatcher : public QObject
{
public:
    using Accept = std::function<bool(QWidget *)>;
    using Act = std::function<void(QWidget *)>;

    ShowWatcher(Accept accept, Act act) : m_accept(std::move(accept)), m_act(std::move(act))
    {
        qApp->installEventFilter(this);
    }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && m_accept(w)) {
                // Once the window has filled itself and its loop runs.
                QPointer<QWidget> shown = w;
                QTimer::singleShot(0, this, [this, shown] {
                    if (shown && shown->isVisible())
                        m_act(shown);
                });
            }
        }
        return false;
    }

private:
    Accept m_accept;
    Act m_act;
};

template<typename T>
T *PracticeDriver::find(QWidget *root, const char *name, const char *where)
{
    if (!root)
        return nullptr; // already failed where the window was asked for
    T *found = root->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        fail(QStringLiteral("no %1 \"%2\" in the %3")
                     .arg(QString::fromLatin1(T::staticMetaObject.className()),
                          QString::fromLatin1(name), QString::fromLatin1(where)));
    return found;
}

PracticeDriver::PracticeDriver(const TestBank &testBank) : m_bank(testBank.programDir())
{
    startProgram(tk::WriteUse::Practice);
}

PracticeDriver::PracticeDriver(const TestBank &testBank, std::unique_ptr<tk::BankStore> store)
    : m_bank(testBank.programDir(), std::move(store))
{
    startProgram(tk::WriteUse::PracticeOnServer);
}

void PracticeDriver::startProgram(tk::WriteUse use)
{
    const tk::WriteAccess access = tk::tellWriteAccess(m_bank, use);
    tk::guarded(nullptr, [this] { m_bank.open(); });
    m_window = std::make_unique<PracticeWindow>(m_bank);
    m_window->setWriteAccess(access);
    session().setClock([this] { return now; });
    session().setRandomSeed(77);
    m_boardWatcher = std::make_unique<ShowWatcher>(
            [this](QWidget *w) {
                return qobject_cast<LeaderboardDialog *>(w) && w->parentWidget() == practice();
            },
            [this](QWidget *w) { readBoard(static_cast<LeaderboardDialog *>(w)); });
}

PracticeDriver::~PracticeDriver()
{
    m_boardWatcher.reset();
    m_ownBoard.reset();
    m_ownSettings.reset();
    m_ownLogin.reset();
    m_window.reset();
}

// ------------------------------------------------------------- student login

StudentLoginDialog &PracticeDriver::newLogin()
{
    m_ownLogin = std::make_unique<StudentLoginDialog>(m_bank);
    return *m_ownLogin;
}

StudentLoginDialog *PracticeDriver::login()
{
    if (m_startUpLogin)
        return m_startUpLogin;
    if (m_ownLogin)
        return m_ownLogin.get();
    fail(QStringLiteral("no student login is being driven"));
    return nullptr;
}

QStringList PracticeDriver::offeredSubjects()
{
    QStringList out;
    if (auto *box = find<QComboBox>(login(), "cbb1", "student login"))
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
    return out;
}

QString PracticeDriver::subjectText()
{
    auto *box = find<QComboBox>(login(), "cbb1", "student login");
    return box ? box->currentText() : QString();
}

QStringList PracticeDriver::offeredNames()
{
    QStringList out;
    if (auto *box = find<QComboBox>(login(), "cbb2", "student login"))
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
    return out;
}

QString PracticeDriver::nameText()
{
    auto *box = find<QComboBox>(login(), "cbb2", "student login");
    return box ? box->currentText() : QString();
}

int PracticeDriver::nameIndex()
{
    auto *box = find<QComboBox>(login(), "cbb2", "student login");
    return box ? box->currentIndex() : -1;
}

bool PracticeDriver::nameBoxHasFocus()
{
    auto *box = find<QComboBox>(login(), "cbb2", "student login");
    if (!box)
        return false;
    const QWidget *focus = box->window()->focusWidget();
    return focus && (focus == box || focus == box->lineEdit());
}

void PracticeDriver::typeSubject(const QString &text)
{
    if (auto *box = find<QComboBox>(login(), "cbb1", "student login"))
        box->setEditText(text);
}

void PracticeDriver::typeName(const QString &text)
{
    if (auto *box = find<QComboBox>(login(), "cbb2", "student login"))
        box->setEditText(text);
}

void PracticeDriver::fillLogin(const QString &subject, const QString &name)
{
    typeSubject(subject);
    typeName(name);
}

void PracticeDriver::keyInSubjectBox(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    auto *box = find<QComboBox>(login(), "cbb1", "student login");
    if (box && box->lineEdit())
        QTest::keyClick(box->lineEdit(), key, modifiers);
}

void PracticeDriver::keyInNameBox(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    auto *box = find<QComboBox>(login(), "cbb2", "student login");
    if (box && box->lineEdit())
        QTest::keyClick(box->lineEdit(), key, modifiers);
}

void PracticeDriver::typeKeysInSubjectBox(const QString &keys)
{
    if (auto *box = find<QComboBox>(login(), "cbb1", "student login"))
        typeKeys(box, keys);
}

void PracticeDriver::typeKeysInNameBox(const QString &keys)
{
    if (auto *box = find<QComboBox>(login(), "cbb2", "student login"))
        typeKeys(box, keys);
}

void PracticeDriver::keyOnLogin(Qt::Key key)
{
    if (StudentLoginDialog *dialog = login())
        QTest::keyClick(dialog, key);
}

void PracticeDriver::pressLogIn(Press how)
{
    if (how == Press::Enter) {
        keyInNameBox(Qt::Key_Return);
        return;
    }
    if (auto *button = find<QPushButton>(login(), "spSkinButton1", "student login"))
        QTest::mouseClick(button, Qt::LeftButton);
}

void PracticeDriver::leaveLogin()
{
    if (StudentLoginDialog *dialog = login())
        closeByWindowSystem(dialog);
}

// ------------------------------------------------------------------ start-up

bool PracticeDriver::startUp(const std::function<void(int showing)> &act)
{
    int showings = 0;
    ShowWatcher watcher([](QWidget *w) { return qobject_cast<StudentLoginDialog *>(w) != nullptr; },
                        [&](QWidget *w) {
                            auto *shown = static_cast<StudentLoginDialog *>(w);
                            m_startUpLogin = shown;
                            act(++showings);
                            m_startUpLogin = nullptr;
                            if (shown->isVisible()) {
                                fail(QStringLiteral("the student login stayed open (showing %1)")
                                             .arg(showings));
                                shown->close();
                            }
                        });
    const bool loggedIn = m_window->logIn();
    if (showings == 0)
        fail(QStringLiteral("start-up showed no student login"));
    return loggedIn;
}

bool PracticeDriver::logIn(const QString &subject, const QString &name)
{
    const bool loggedIn = startUp([&](int showing) {
        if (showing > 1) {
            fail(QStringLiteral("the student login came back after logging in to %1").arg(subject));
            leaveLogin();
            return;
        }
        fillLogin(subject, name);
        pressLogIn();
    });
    if (!loggedIn)
        fail(QStringLiteral("the login to %1 did not go through").arg(subject));
    return loggedIn;
}

// ------------------------------------------------------------------ practice

bool PracticeDriver::show()
{
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window.get());
}

void PracticeDriver::closeWindow()
{
    closeByWindowSystem(m_window.get());
}

Qt::WindowFlags PracticeDriver::captionButtons(const QWidget *window)
{
    const Qt::WindowFlags buttons = Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
            | Qt::WindowContextHelpButtonHint;
    const Qt::WindowFlags flags = window->windowFlags();
    // Without the customize hint the window system puts on its usual buttons,
    // whatever else the flags say.
    if (!(flags & Qt::CustomizeWindowHint))
        return buttons;
    return flags & buttons;
}

QWidget *PracticeDriver::control(const char *name)
{
    return find<QWidget>(practice(), name, "practice window");
}

QString PracticeDriver::spokenText(QWidget *window, const char *control, QAccessible::Text which)
{
    QWidget *w = find<QWidget>(window, control, window ? window->metaObject()->className() : "");
    if (!w)
        return QString();
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(w);
    if (!spoken) {
        fail(QStringLiteral("\"%1\" has no accessible interface").arg(QString::fromLatin1(control)));
        return QString();
    }
    return spoken->text(which);
}

QString PracticeDriver::accessibleName(QWidget *window, const char *control)
{
    QWidget *w = find<QWidget>(window, control, window ? window->metaObject()->className() : "");
    if (!w)
        return QString();
    // Set on the control itself; an editable box reads out its text as its
    // name on some platforms and names itself through its label there.
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(w);
    if (!spoken) {
        fail(QStringLiteral("\"%1\" has no accessible interface").arg(QString::fromLatin1(control)));
        return QString();
    }
    return spoken->text(QAccessible::Name);
}

void PracticeDriver::start()
{
    if (auto *button = find<QPushButton>(practice(), "spSkinButton1", "practice window"))
        button->click();
}

QString PracticeDriver::startCaption()
{
    auto *button = find<QPushButton>(practice(), "spSkinButton1", "practice window");
    return button ? button->text() : QString();
}

void PracticeDriver::choose(int slot)
{
    const char *name = choiceButton(slot);
    if (!name) {
        fail(QStringLiteral("there is no answer slot %1").arg(slot));
        return;
    }
    if (auto *button = find<QRadioButton>(practice(), name, "practice window"))
        button->click();
}

int PracticeDriver::rightSlot()
{
    const QString answer = session().answer();
    if (answer.size() != 1 || answer.at(0) < u'A' || answer.at(0) > u'D') {
        fail(QStringLiteral("no slot holds the correct option (answer \"%1\")").arg(answer));
        return -1;
    }
    return answer.at(0).unicode() - u'A';
}

int PracticeDriver::wrongSlot()
{
    const int right = rightSlot();
    return right < 0 ? -1 : (right + 1) % session().optionCount(); // among the slots shown
}

void PracticeDriver::chooseRight()
{
    const int slot = rightSlot();
    if (slot >= 0)
        choose(slot);
}

void PracticeDriver::chooseWrong()
{
    const int slot = wrongSlot();
    if (slot >= 0)
        choose(slot);
}

void PracticeDriver::keyOnChoices(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (auto *button = find<QRadioButton>(practice(), choiceButton(0), "practice window"))
        QTest::keyClick(button, key, modifiers);
}

void PracticeDriver::tick(int slot)
{
    const char *name = choiceBox(slot);
    if (!name) {
        fail(QStringLiteral("there is no answer slot %1").arg(slot));
        return;
    }
    auto *box = find<QCheckBox>(practice(), name, "practice window");
    if (!box)
        return;
    if (!box->isVisible()) {
        fail(QStringLiteral("the box of slot %1 is not on screen").arg(slot));
        return;
    }
    // On its check mark, at the left of the box.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

void PracticeDriver::tickSlots(const QString &slotLetters)
{
    const QString ticked = tickedSlots();
    for (int slot = 0; slot < 4; ++slot) {
        const QChar letter(u'A' + slot);
        if (ticked.contains(letter) != slotLetters.contains(letter))
            tick(slot);
    }
}

QString PracticeDriver::tickedSlots()
{
    QString ticked;
    for (int slot = 0; slot < 4; ++slot) {
        auto *box = find<QCheckBox>(practice(), choiceBox(slot), "practice window");
        if (box && box->isChecked())
            ticked += QChar(u'A' + slot);
    }
    return ticked;
}

void PracticeDriver::confirm(By by)
{
    auto *button = find<QPushButton>(practice(), "confirmChoices", "practice window");
    if (!button)
        return;
    if (by == By::Handler)
        button->click();
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

bool PracticeDriver::isConfirmEnabled()
{
    auto *button = find<QPushButton>(practice(), "confirmChoices", "practice window");
    return button && button->isEnabled();
}

QString PracticeDriver::rightSlots()
{
    const QString answer = session().answer();
    if (answer.isEmpty())
        fail(QStringLiteral("no slot holds a right option"));
    return answer;
}

QString PracticeDriver::wrongSlots()
{
    const QString right = rightSlots();
    if (right.isEmpty())
        return QString();
    if (right.size() == session().optionCount()) // all right: one missing is wrong
        return right.left(right.size() - 1);
    // The first wrong slot in place of the last right one.
    QString wrong = right.left(right.size() - 1);
    for (int slot = 0; slot < session().optionCount(); ++slot) {
        const QChar letter(u'A' + slot);
        if (!right.contains(letter)) {
            wrong += letter;
            break;
        }
    }
    std::sort(wrong.begin(), wrong.end());
    return wrong;
}

void PracticeDriver::keyOnBoxes(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (auto *box = find<QCheckBox>(practice(), choiceBox(0), "practice window"))
        QTest::keyClick(box, key, modifiers);
}

void PracticeDriver::keyOnWindow(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window.get(), key, modifiers);
}

// The practice window builds its controls at a login that went through; its
// handlers run on them, so without them a handler is not called but the
// test fails, as a click on a control that is not there fails.
bool PracticeDriver::controlsBuilt(const char *verb)
{
    if (m_window->findChild<QLabel *>(QStringLiteral("Label21")))
        return true;
    fail(QStringLiteral("%1: the practice window has no controls (no login went through)")
                 .arg(QLatin1String(verb)));
    return false;
}

void PracticeDriver::next(By by)
{
    if (by == By::Handler) {
        if (controlsBuilt("next"))
            m_window->showNextQuestion();
        return;
    }
    if (auto *label = find<QLabel>(practice(), "Label21", "practice window"))
        QTest::mouseClick(label, Qt::LeftButton);
}

void PracticeDriver::peek(By by)
{
    if (by == By::Handler) {
        if (controlsBuilt("peek"))
            m_window->peekAnswer();
        return;
    }
    if (auto *label = find<QLabel>(practice(), "Label22", "practice window"))
        QTest::mouseClick(label, Qt::LeftButton);
}

void PracticeDriver::tickClock()
{
    if (controlsBuilt("tickClock"))
        m_window->updateClock();
}

void PracticeDriver::elapse(quint32 ms)
{
    now += ms;
    tickClock();
}

namespace {

QString textOf(QLabel *label)
{
    return label ? label->text() : QString();
}

} // namespace

QString PracticeDriver::clock()
{
    return textOf(find<QLabel>(practice(), "Label2", "practice window"));
}

QString PracticeDriver::counter()
{
    return textOf(find<QLabel>(practice(), "Label16", "practice window"));
}

QString PracticeDriver::questionNumber()
{
    return textOf(find<QLabel>(practice(), "Label8", "practice window"));
}

QString PracticeDriver::questionText()
{
    return textOf(find<QLabel>(practice(), "txt1", "practice window"));
}

QString PracticeDriver::option(int slot)
{
    if (slot < 0 || slot > 3) {
        fail(QStringLiteral("there is no answer slot %1").arg(slot));
        return QString();
    }
    return textOf(find<QLabel>(practice(), optionLabels[slot], "practice window"));
}

QString PracticeDriver::revealed()
{
    return textOf(find<QLabel>(practice(), "Label23", "practice window"));
}

QString PracticeDriver::studentName()
{
    return textOf(find<QLabel>(practice(), "Label17", "practice window"));
}

namespace {

// The columns and rows where a picture differs from the picture of the same
// area without the label; origin: the area's top left corner.
PracticeDriver::Ink inkBetween(const QImage &with, const QImage &without, QPoint origin)
{
    PracticeDriver::Ink ink;
    const qreal ratio = with.devicePixelRatio();
    for (int x = 0; x < with.width(); ++x) {
        bool inked = false;
        for (int y = 0; y < with.height(); ++y) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            inked = true;
            const int row = origin.y() + int(y / ratio);
            ink.top = ink.top < 0 ? row : qMin(ink.top, row);
            ink.bottom = qMax(ink.bottom, row);
        }
        const int column = origin.x() + int(x / ratio);
        if (inked && (ink.columns.isEmpty() || ink.columns.last() != column))
            ink.columns << column;
    }
    return ink;
}

} // namespace

PracticeDriver::NumberInk PracticeDriver::questionNumberInk()
{
    NumberInk out;
    auto *frame = find<QLabel>(practice(), "Label4", "practice window");
    auto *number = find<QLabel>(practice(), "Label8", "practice window");
    auto *text = find<QLabel>(practice(), "txt1", "practice window");
    if (!frame || !number || !text)
        return out;
    if (!m_window->isVisible()) {
        fail(QStringLiteral("the practice window must be shown to see its question number"));
        return out;
    }
    QWidget *area = frame->parentWidget();
    if (number->parentWidget() != area || text->parentWidget() != area) {
        fail(QStringLiteral("the question number, its frame and the question text lie in different areas"));
        return out;
    }
    out.frameText = frame->text();
    out.frameFont = frame->font();
    out.numberText = number->text();
    out.numberFont = number->font();
    out.questionTextLeft = text->geometry().left();

    // The whole width of the area, on the rows of both labels.
    const QRect band = frame->geometry().united(number->geometry());
    const QRect strip(0, band.top(), area->width(), band.height());
    const bool frameHidden = frame->isHidden();
    const bool numberHidden = number->isHidden();
    const auto picture = [&](bool showFrame, bool showNumber) {
        frame->setVisible(showFrame);
        number->setVisible(showNumber);
        return area->grab(strip).toImage();
    };
    const QImage neither = picture(false, false);
    out.frame = inkBetween(picture(true, false), neither, strip.topLeft());
    out.number = inkBetween(picture(false, true), neither, strip.topLeft());
    frame->setHidden(frameHidden);
    number->setHidden(numberHidden);
    return out;
}

namespace {

bool shownIn(QWidget *w, QWidget *window)
{
    return w && w->isVisibleTo(window);
}

} // namespace

bool PracticeDriver::isQuestionShown()
{
    return shownIn(find<QLabel>(practice(), "txt1", "practice window"), practice());
}

bool PracticeDriver::areChoicesShown()
{
    return shownIn(find<QWidget>(practice(), "AdvOfficeRadioGroup1", "practice window"), practice());
}

bool PracticeDriver::areBoxesShown()
{
    return shownIn(find<QWidget>(practice(), "multipleChoices", "practice window"), practice());
}

QString PracticeDriver::multipleHint()
{
    auto *hint = find<QLabel>(practice(), "multipleHint", "practice window");
    return shownIn(hint, practice()) ? hint->text() : QString();
}

bool PracticeDriver::isSlotShown(int slot)
{
    if (slot < 0 || slot > 3) {
        fail(QStringLiteral("there is no answer slot %1").arg(slot));
        return false;
    }
    QWidget *const parts[] = { find<QLabel>(practice(), slotLabels[slot], "practice window"),
                               find<QLabel>(practice(), optionLabels[slot], "practice window"),
                               find<QRadioButton>(practice(), choiceButton(slot), "practice window"),
                               find<QCheckBox>(practice(), choiceBox(slot), "practice window") };
    // Each part as its row would show it: all of them or none.
    int shown = 0;
    for (QWidget *part : parts)
        shown += part && !part->isHidden();
    if (shown != 0 && shown != int(std::size(parts)))
        fail(QStringLiteral("slot %1 is shown in part only").arg(slot));
    return shown == int(std::size(parts));
}

QRect PracticeDriver::geometryOf(const char *name)
{
    QWidget *w = find<QWidget>(practice(), name, "practice window");
    return w ? w->geometry() : QRect();
}

bool PracticeDriver::isTicked()
{
    return shownIn(find<QLabel>(practice(), "img1", "practice window"), practice());
}

bool PracticeDriver::isCrossed()
{
    return shownIn(find<QLabel>(practice(), "img2", "practice window"), practice());
}

bool PracticeDriver::isRevealShown()
{
    return shownIn(find<QLabel>(practice(), "Label23", "practice window"), practice());
}

bool PracticeDriver::isNextEnabled()
{
    auto *label = find<QLabel>(practice(), "Label21", "practice window");
    return label && label->isEnabled();
}

int PracticeDriver::checkedSlot()
{
    for (int slot = 0; slot < 4; ++slot) {
        auto *button = find<QRadioButton>(practice(), choiceButton(slot), "practice window");
        if (button && button->isChecked())
            return slot;
    }
    return -1;
}

bool PracticeDriver::isClockRunning()
{
    auto *timer = find<QTimer>(practice(), "tmr1", "practice window");
    return timer && timer->isActive();
}

int PracticeDriver::clockInterval()
{
    auto *timer = find<QTimer>(practice(), "tmr1", "practice window");
    return timer ? timer->interval() : -1;
}

namespace {

bool isSoundPlayer(const QObject *o)
{
    const QMetaObject *m = o->metaObject();
    return m->indexOfProperty("source") >= 0 && m->indexOfMethod("play()") >= 0
            && m->indexOfMethod("stop()") >= 0;
}

} // namespace

QObject *PracticeDriver::rightSound()
{
    QObject *o = m_window->findChild<QObject *>(QStringLiteral("okSound"));
    return o && isSoundPlayer(o) ? o : nullptr;
}

QObject *PracticeDriver::wrongSound()
{
    QObject *o = m_window->findChild<QObject *>(QStringLiteral("errorSound"));
    return o && isSoundPlayer(o) ? o : nullptr;
}

int PracticeDriver::soundPlayers()
{
    const QList<QObject *> all = m_window->findChildren<QObject *>();
    return int(std::count_if(all.cbegin(), all.cend(), isSoundPlayer));
}

// ------------------------------------------------------- exercise-size dialog

ExerciseSizeDialog &PracticeDriver::newSettings(const QString &subject)
{
    m_ownSettings = std::make_unique<ExerciseSizeDialog>(m_bank, subject);
    return *m_ownSettings;
}

ExerciseSizeDialog *PracticeDriver::settings()
{
    if (m_menuSettings)
        return m_menuSettings;
    if (m_ownSettings)
        return m_ownSettings.get();
    fail(QStringLiteral("no exercise-size dialog is being driven"));
    return nullptr;
}

void PracticeDriver::openSettings(const std::function<void()> &act)
{
    auto *command = find<QAction>(practice(), "N3", "practice window's menu");
    if (!command)
        return;
    bool opened = false;
    ShowWatcher watcher([](QWidget *w) { return qobject_cast<ExerciseSizeDialog *>(w) != nullptr; },
                        [&](QWidget *w) {
                            auto *shown = static_cast<ExerciseSizeDialog *>(w);
                            opened = true;
                            m_menuSettings = shown;
                            act();
                            m_menuSettings = nullptr;
                            if (shown->isVisible()) {
                                fail(QStringLiteral("the exercise-size dialog stayed open"));
                                // Past its own refusal of a text that is no number.
                                shown->QDialog::done(QDialog::Rejected);
                            }
                        });
    command->trigger();
    if (!opened)
        fail(QStringLiteral("设置 → 参数 opened no exercise-size dialog"));
}

QString PracticeDriver::sizeText()
{
    auto *edit = find<QLineEdit>(settings(), "Edit1", "exercise-size dialog");
    return edit ? edit->text() : QString();
}

QString PracticeDriver::countText()
{
    return textOf(find<QLabel>(settings(), "Label3", "exercise-size dialog"));
}

void PracticeDriver::typeSize(const QString &text)
{
    if (auto *edit = find<QLineEdit>(settings(), "Edit1", "exercise-size dialog"))
        edit->setText(text);
}

void PracticeDriver::saveSize()
{
    if (auto *button = find<QPushButton>(settings(), "spSkinButton1", "exercise-size dialog"))
        button->click();
}

void PracticeDriver::closeSettings()
{
    if (ExerciseSizeDialog *dialog = settings())
        closeByWindowSystem(dialog);
}

void PracticeDriver::keyOnSettings(Qt::Key key)
{
    if (ExerciseSizeDialog *dialog = settings())
        QTest::keyClick(dialog, key);
}

void PracticeDriver::keyInSizeBox(Qt::Key key)
{
    if (auto *edit = find<QLineEdit>(settings(), "Edit1", "exercise-size dialog"))
        QTest::keyClick(edit, key);
}

// --------------------------------------------------------------- leaderboard

LeaderboardDialog &PracticeDriver::newLeaderboard(const tk::Attempt &attempt)
{
    m_ownBoard = std::make_unique<LeaderboardDialog>(m_bank, attempt);
    return *m_ownBoard;
}

LeaderboardDialog *PracticeDriver::leaderboard()
{
    if (m_ownBoard)
        return m_ownBoard.get();
    fail(QStringLiteral("no leaderboard is being driven"));
    return nullptr;
}

QTableWidget *PracticeDriver::grid()
{
    return find<QTableWidget>(leaderboard(), "AdvStringGrid1", "leaderboard");
}

namespace {

QStringList rowOf(QTableWidget *grid, int row)
{
    QStringList out;
    if (!grid)
        return out;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QTableWidgetItem *item = grid->item(row, c);
        out << (item ? item->text() : QString());
    }
    return out;
}

} // namespace

QStringList PracticeDriver::gridRow(int row)
{
    return rowOf(grid(), row);
}

QStringList PracticeDriver::namesShown()
{
    QStringList out;
    QTableWidget *g = grid();
    if (!g)
        return out;
    for (int r = 1; r < g->rowCount(); ++r) {
        const QTableWidgetItem *item = g->item(r, 1);
        if (!item || item->text().isEmpty())
            break;
        out << item->text();
    }
    return out;
}

int PracticeDriver::currentRow()
{
    QTableWidget *g = grid();
    return g ? g->currentRow() : -1;
}

int PracticeDriver::currentColumn()
{
    QTableWidget *g = grid();
    return g ? g->currentColumn() : -1;
}

QList<int> PracticeDriver::selectedRows()
{
    QList<int> rows;
    QTableWidget *g = grid();
    if (!g)
        return rows;
    for (const QModelIndex &i : g->selectionModel()->selectedIndexes())
        if (!rows.contains(i.row()))
            rows << i.row();
    return rows;
}

void PracticeDriver::closeLeaderboard()
{
    if (auto *button = find<QPushButton>(leaderboard(), "spSkinButton1", "leaderboard"))
        button->click();
}

void PracticeDriver::leaveLeaderboard()
{
    if (LeaderboardDialog *board = leaderboard())
        closeByWindowSystem(board);
}

void PracticeDriver::readBoard(LeaderboardDialog *board)
{
    BoardShown seen;
    seen.attempt = board->attempt();
    seen.clockRunning = isClockRunning();
    if (auto *g = find<QTableWidget>(board, "AdvStringGrid1", "leaderboard")) {
        seen.currentRow = g->currentRow();
        seen.currentCells = rowOf(g, seen.currentRow);
    }
    m_boardsShown.append(seen);
    if (onLeaderboard)
        onLeaderboard(board);
    if (auto *button = find<QPushButton>(board, "spSkinButton1", "leaderboard"))
        button->click();
    if (board->isVisible()) {
        fail(QStringLiteral("the leaderboard stayed open after 关闭"));
        board->close();
    }
}

// ------------------------------------------------- menu "练习", review, book

QStringList PracticeDriver::menuTitles()
{
    QStringList titles;
    if (auto *bar = find<QMenuBar>(practice(), "MainMenu1", "practice window"))
        for (QAction *a : bar->actions())
            titles << a->text();
    return titles;
}

bool PracticeDriver::isReviewEnabled()
{
    auto *action = find<QAction>(practice(), "reviewAction", "practice window's menu");
    return action && action->isEnabled();
}

bool PracticeDriver::watchReview(const std::function<void()> &trigger,
                                 const std::function<void()> &act)
{
    bool opened = false;
    ShowWatcher watcher([](QWidget *w) { return qobject_cast<ReviewDialog *>(w) != nullptr; },
                        [&](QWidget *w) {
                            auto *shown = static_cast<ReviewDialog *>(w);
                            opened = true;
                            m_review = shown;
                            act();
                            m_review = nullptr;
                            if (shown->isVisible())
                                shown->reject();
                        });
    trigger();
    return opened;
}

bool PracticeDriver::openReview(const std::function<void()> &act)
{
    auto *action = find<QAction>(practice(), "reviewAction", "practice window's menu");
    if (!action)
        return false;
    return watchReview([action] { action->trigger(); }, act);
}

bool PracticeDriver::hasReviewButton(LeaderboardDialog *board)
{
    return board && board->findChild<QPushButton *>(QStringLiteral("reviewButton")) != nullptr;
}

bool PracticeDriver::reviewFromLeaderboard(LeaderboardDialog *board, const std::function<void()> &act)
{
    auto *button = find<QPushButton>(board, "reviewButton", "leaderboard");
    if (!button)
        return false;
    return watchReview([button] { QTest::mouseClick(button, Qt::LeftButton); }, act);
}

ReviewDialog *PracticeDriver::review()
{
    if (!m_review)
        fail(QStringLiteral("no review is being driven"));
    return m_review;
}

QString PracticeDriver::reviewTitle()
{
    ReviewDialog *r = review();
    return r ? r->windowTitle() : QString();
}

QString PracticeDriver::reviewSummary()
{
    return textOf(find<QLabel>(review(), "reviewSummary", "review"));
}

QStringList PracticeDriver::reviewLines()
{
    QStringList lines;
    if (auto *text = find<QTextBrowser>(review(), "reviewText", "review")) {
        const QString plain = text->toPlainText();
        for (const QString &line : plain.split(QRegularExpression(QStringLiteral("[\\n\\x{2028}]"))))
            if (!line.isEmpty())
                lines << line;
    }
    return lines;
}

int PracticeDriver::reviewScroll()
{
    auto *text = find<QTextBrowser>(review(), "reviewText", "review");
    return text ? text->verticalScrollBar()->value() : -1;
}

int PracticeDriver::reviewScrollMaximum()
{
    auto *text = find<QTextBrowser>(review(), "reviewText", "review");
    return text ? text->verticalScrollBar()->maximum() : -1;
}

bool PracticeDriver::reviewTextWiderThanBox()
{
    auto *text = find<QTextBrowser>(review(), "reviewText", "review");
    if (!text)
        return true;
    return text->horizontalScrollBar()->maximum() > 0
            || text->document()->idealWidth() > text->viewport()->width();
}

void PracticeDriver::keyOnReview(Qt::Key key)
{
    if (ReviewDialog *r = review()) {
        QWidget *target = r->focusWidget();
        QTest::keyClick(target ? target : r, key);
    }
}

QWidget *PracticeDriver::reviewFocus()
{
    ReviewDialog *r = review();
    QWidget *focus = r ? r->focusWidget() : nullptr;
    return focus;
}

void PracticeDriver::closeReview()
{
    if (auto *button = find<QPushButton>(review(), "closeButton", "review"))
        QTest::mouseClick(button, Qt::LeftButton);
}

void PracticeDriver::bookExercise()
{
    if (auto *action = find<QAction>(practice(), "bookExerciseAction", "practice window's menu"))
        action->trigger();
}

} // namespace tktest
