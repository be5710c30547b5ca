#pragma once

#include "draw.h"

#include <QMainWindow>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Tdm;
class QButtonGroup;
class QSoundEffect;
class QTimer;
namespace Ui {
class Tfrmmain;
}

// The practice client's main window: the student logs in while it is being
// created, then runs timed exercises of questions drawn from the subject.
class Tfrmmain : public QMainWindow
{
    Q_OBJECT

public:
    explicit Tfrmmain(Tdm &dm, QWidget *parent = nullptr);
    ~Tfrmmain() override;

    // The subject and the student's name exactly as given at login.
    QString idstr;
    QString name;
    // The exercise size: questions per exercise, at most the subject's count.
    qint32 n = 0;

    // The state of the one exercise that can run at a time.
    struct Exercise
    {
        tk::Identifiers ids;   // identifier of every question of the subject, as text
        qint32 total = 0;      // number of questions of the subject
        QStringList deck;      // the exercise's identifiers in asking order
        QStringList optorder;  // option columns of the question on screen, in slot order
        qint32 qno = 0;        // index into deck of the question on screen
        qint32 optno = 0;      // slot cursor while a question is laid out
        qint32 rightnum = 0;   // choices marked right
        qint32 wrongnum = 0;   // choices marked wrong
        quint32 starttick = 0; // tick of the exercise start, moved back by every peek
        QString answer;        // slot letter of the correct option on screen
    };
    const Exercise &exercise() const { return ex; }

    // The 32-bit millisecond tick of the clock; wraps around.
    std::function<quint32()> tick;
    // Makes the draws repeatable.
    void setRandomSeed(quint32 seed) { m_rng.seed(seed); }

    // Runs right after construction: the login, then the subject's questions.
    // Without a login, termination is requested and nothing else happens.
    void FormCreate();
    bool terminationRequested() const { return m_terminate; }
    void FormClose();

    // Sets n from config.ini, 30 when the stored text is no number of at
    // least 1; creates the file when it is missing. Throws tk::Error when
    // it cannot be created (n is 30 then).
    void iniload();

    QStringList getrandom(qint32 t, const tk::Identifiers &st);
    QStringList getrandom(qint32 t, const QStringList &st);
    // Lays out the question deck[qno]. Throws tk::Error on a database error.
    void load();
    void play_ok(int flag);
    void play_err(int flag);

    void spSkinButton1Click();
    void AdvOfficeRadioGroup1Click(int index);
    void Label21Click();
    void Label22Click();
    void tmr1Timer();
    void N3Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void clearChoice();
    void setQuestionAreaVisible(bool visible);
    bool questionShown() const;
    void play(QSoundEffect *&effect, const char *objectName, const QString &file, int flag);
    void stopSounds();

    std::unique_ptr<Ui::Tfrmmain> ui;
    Tdm &m_dm;
    bool m_terminate = false;
    bool m_started = false; // the start button has been pressed in this run
    Exercise ex;
    QRandomGenerator m_rng;
    QButtonGroup *m_choices = nullptr;
    QTimer *tmr1 = nullptr;
    QSoundEffect *m_okSound = nullptr;
    QSoundEffect *m_errorSound = nullptr;
};
