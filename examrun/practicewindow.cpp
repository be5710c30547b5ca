#include "examrunmain.h"
#include "ui_examrunmain.h"

#include "config.h"
#include "datam.h"
#include "dialogs.h"
#include "draw.h"
#include "examrunlogin.h"
#include "pxb.h"
#include "sizesetting.h"
#include "textrules.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace {

quint32 systemTick()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<quint32>(ms);
}

quint32 freshSeed()
{
    using namespace std::chrono;
    return static_cast<quint32>(high_resolution_clock::now().time_since_epoch().count());
}

} // namespace

Tfrmmain::Tfrmmain(Tdm &dm, QWidget *parent)
    : QMainWindow(parent),
      tick(systemTick),
      ui(std::make_unique<Ui::Tfrmmain>()),
      m_dm(dm),
      m_rng(freshSeed())
{
    ui->setupUi(this);
    // A title but no caption buttons: the window closes through the window
    // system's close command (Alt+F4), and its size is fixed.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui->centralwidget->setFixedSize(835, 517);
    setFixedSize(835, 517 + menuBar()->sizeHint().height());
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    // "第   题": the number sits in the gap, so the gap is made wide enough
    // for a few digits.
    QFont frame = ui->Label4->font();
    frame.setWordSpacing(8);
    ui->Label4->setFont(frame);

    m_choices = new QButtonGroup(this);
    m_choices->setExclusive(true);
    m_choices->addButton(ui->AdvOfficeRadioGroup1_A, 0);
    m_choices->addButton(ui->AdvOfficeRadioGroup1_B, 1);
    m_choices->addButton(ui->AdvOfficeRadioGroup1_C, 2);
    m_choices->addButton(ui->AdvOfficeRadioGroup1_D, 3);
    // idClicked: also a click on the button already chosen is marked again.
    connect(m_choices, &QButtonGroup::idClicked, this, &Tfrmmain::AdvOfficeRadioGroup1Click);

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(1000);
    connect(tmr1, &QTimer::timeout, this, &Tfrmmain::tmr1Timer);

    connect(ui->spSkinButton1, &QPushButton::clicked, this, &Tfrmmain::spSkinButton1Click);
    connect(ui->N3, &QAction::triggered, this, &Tfrmmain::N3Click);
    ui->Label21->installEventFilter(this);
    ui->Label22->installEventFilter(this);
}

Tfrmmain::~Tfrmmain() = default;

// ------------------------------------------------------------------ start-up

void Tfrmmain::FormCreate()
{
    tk::guarded(this, [&] {
        // The login comes back until its subject can be read, or until it is
        // left without a login.
        Tfrmlogin frmlogin(m_dm, this);
        for (;;) {
            if (frmlogin.exec() != QDialog::Accepted) {
                idstr.clear();
                name.clear();
                m_terminate = true;
                return;
            }
            idstr = frmlogin.subject();
            name = frmlogin.studentName();
            if (tk::guarded(this, [&] { ex.ids = m_dm.questionIds(idstr); }))
                break;
        }

        ex.total = static_cast<qint32>(ex.ids.size());
        // A settings file that cannot be created is reported; start-up goes
        // on with the default size.
        tk::guarded(this, [&] { iniload(); });
        if (n > ex.total)
            n = ex.total;
        ex.deck.clear();
        ex.optorder.clear();
        ui->Label17->setText(name);
        ex.qno = 0;
        ex.optno = 0;
        ex.wrongnum = 0;
        ex.rightnum = 0;
    });
}

void Tfrmmain::iniload()
{
    const tk::SizeSetting setting(m_dm.programDir());
    n = tk::SizeSetting::defaultSize;
    if (setting.exists()) {
        n = tk::SizeSetting::sizeOf(setting.read());
        return;
    }
    setting.write(QString::number(tk::SizeSetting::defaultSize));
}

void Tfrmmain::FormClose()
{
    tmr1->stop();
    stopSounds();
    ex.deck.clear();
    ex.optorder.clear();
}

void Tfrmmain::closeEvent(QCloseEvent *event)
{
    FormClose();
    QMainWindow::closeEvent(event);
}

// ------------------------------------------------------------------ settings

void Tfrmmain::N3Click()
{
    tk::guarded(this, [&] {
        Tfrmconfig frmconfig(m_dm, idstr, this);
        frmconfig.exec();
        if (const std::optional<qint32> size = frmconfig.size())
            n = qMin(*size, ex.total);
    });
}

// ------------------------------------------------------------------ exercise

QStringList Tfrmmain::getrandom(qint32 t, const tk::Identifiers &st)
{
    return tk::getrandom(t, st, m_rng);
}

QStringList Tfrmmain::getrandom(qint32 t, const QStringList &st)
{
    return tk::getrandom(t, st, m_rng);
}

bool Tfrmmain::questionShown() const
{
    return !ui->AdvOfficeRadioGroup1->isHidden() && ex.qno < ex.deck.size();
}

void Tfrmmain::setQuestionAreaVisible(bool visible)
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
    }
}

void Tfrmmain::clearChoice()
{
    m_choices->setExclusive(false);
    for (QAbstractButton *b : m_choices->buttons())
        b->setChecked(false);
    m_choices->setExclusive(true);
}

void Tfrmmain::spSkinButton1Click()
{
    tk::guarded(this, [&] {
        if (ex.ids.isEmpty() || n < 1) {
            tmr1->stop();
            setQuestionAreaVisible(false);
            ui->Label16->clear();
            ex.deck.clear();
            tk::showMessage(this, ex.ids.isEmpty()
                                          ? QStringLiteral("当前题库没有题目, 无法开始练习!")
                                          : QStringLiteral("练习题目数必须大于 0, 请在 设置 → 参数 中修改!"));
            return;
        }
        if (!m_started) {
            ui->spSkinButton1->setText(QStringLiteral("重新开始"));
            m_started = true;
        }
        // The deck keeps the size it is drawn with until the next start;
        // identifiers that repeat in the subject bound it further.
        ex.deck = getrandom(n, ex.ids);
        ex.starttick = tick();
        ex.qno = 0;
        ex.rightnum = 0;
        ex.wrongnum = 0;
        clearChoice();
        ui->Label21->setEnabled(false);
        tmr1->start();
        load();
    });
}

void Tfrmmain::load()
{
    setQuestionAreaVisible(true);
    ui->Label23->hide();
    ui->img1->hide();
    ui->img2->hide();

    ex.optorder = getrandom(4, tk::optionColumns());
    ex.optno = 0;
    ex.answer.clear();
    ui->Label8->setText(QString::number(ex.qno + 1));
    ui->Label16->setText(QStringLiteral("%1 / %2").arg(ex.qno + 1).arg(ex.deck.size()));

    const Tdm::Question q = m_dm.question(idstr, ex.deck.value(ex.qno));
    ui->txt1->setText(q.text);
    QLabel *const slotText[4] = { ui->Label9, ui->Label10, ui->Label11, ui->Label12 };
    for (ex.optno = 0; ex.optno < 4; ++ex.optno) {
        const QString column = ex.optorder.value(ex.optno);
        const int which = column.isEmpty() ? -1 : column.at(0).unicode() - u'A';
        slotText[ex.optno]->setText(which >= 0 && which < 4 ? q.option[which] : QString());
    }
    ex.answer = tk::answerSlot(ex.optorder, q.answer);
}

void Tfrmmain::AdvOfficeRadioGroup1Click(int index)
{
    tk::guarded(this, [&] {
        if (!questionShown() || index < 0 || index > 3)
            return;
        const QString letter(QChar(u'A' + index));
        const bool last = ex.qno == ex.deck.size() - 1;
        // "下一题" never leads past the deck.
        ui->Label21->setEnabled(!last);
        if (letter == ex.answer) {
            ui->img1->show();
            play_ok(1);
            ++ex.rightnum;
        } else {
            ui->img2->show();
            ui->img2->raise(); // the cross lies over the tick
            play_err(1);
            ++ex.wrongnum;
        }
        if (!last)
            return;

        // The exercise is complete: store the result and show the leaderboard.
        tmr1->stop();
        const QString student = tk::trimmed(name);
        const QString time = tk::trimmed(ui->Label2->text());
        m_dm.storeResult(student, static_cast<int>(ex.deck.size()), ex.rightnum, ex.wrongnum,
                         time);
        QPointer<Tfrmcjpxb> frmcjpxb = new Tfrmcjpxb(m_dm, this);
        frmcjpxb->name = student;
        frmcjpxb->tm = time;
        frmcjpxb->d = ex.rightnum;
        frmcjpxb->e = ex.wrongnum;
        frmcjpxb->exec();
        delete frmcjpxb.data();
    });
}

void Tfrmmain::Label21Click()
{
    tk::guarded(this, [&] {
        if (!ui->Label21->isEnabled() || ex.qno + 1 >= ex.deck.size())
            return;
        clearChoice();
        ui->Label21->setEnabled(false);
        ++ex.qno;
        load();
    });
}

void Tfrmmain::Label22Click()
{
    ui->Label23->setText(QStringLiteral("标准答案: ") + ex.answer);
    ui->Label23->show();
    ex.starttick -= 5000;
}

void Tfrmmain::tmr1Timer()
{
    ui->Label2->setText(tk::clockText(tk::elapsedSince(ex.starttick, tick())));
}

// ------------------------------------------------------------------ input

bool Tfrmmain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == ui->Label21 || watched == ui->Label22)) {
        auto *label = static_cast<QWidget *>(watched);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())
            && label->isEnabled()) {
            if (watched == ui->Label21)
                Label21Click();
            else
                Label22Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tfrmmain::keyPressEvent(QKeyEvent *event)
{
    if (questionShown()) {
        int slot = -1;
        switch (event->key()) {
        case Qt::Key_A: case Qt::Key_1: slot = 0; break;
        case Qt::Key_B: case Qt::Key_2: slot = 1; break;
        case Qt::Key_C: case Qt::Key_3: slot = 2; break;
        case Qt::Key_D: case Qt::Key_4: slot = 3; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (ui->Label21->isEnabled()) {
                Label21Click();
                return;
            }
            break;
        default:
            break;
        }
        const Qt::KeyboardModifiers other =
                event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (slot >= 0 && other == Qt::NoModifier) {
            m_choices->button(slot)->click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

// ------------------------------------------------------------------ sounds

void Tfrmmain::stopSounds()
{
    if (m_okSound)
        m_okSound->stop();
    if (m_errorSound)
        m_errorSound->stop();
}

void Tfrmmain::play(QSoundEffect *&effect, const char *objectName, const QString &file, int flag)
{
    stopSounds();
    if (flag != 1)
        return;
    const QString path = QDir(m_dm.programDir()).filePath(file);
    if (!QFileInfo(path).isFile())
        return;
    // Made on first use only: without sound files no audio device is touched.
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setObjectName(QString::fromLatin1(objectName));
    }
    const QUrl url = QUrl::fromLocalFile(path);
    if (effect->source() != url)
        effect->setSource(url);
    effect->play();
}

void Tfrmmain::play_ok(int flag)
{
    play(m_okSound, "okSound", QStringLiteral("wav/ok.wav"), flag);
}

void Tfrmmain::play_err(int flag)
{
    play(m_errorSound, "errorSound", QStringLiteral("wav/error.wav"), flag);
}
