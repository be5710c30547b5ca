#include "programrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <functional>

namespace tktest {

namespace {

// What the window manager prints: its start-up command once it runs, and
// the command bound to the key it is probed with once that key reached it.
const char wmReady[] = "tk-window-manager-ready";
const char wmKeysReady[] = "tk-window-manager-keys-ready";
const char wmProbeKey[] = "F12";

// The window manager's configuration, the user's own never read: Alt+F4
// closes the active window as the title bar's close button does, and the
// probe key prints wmKeysReady; a click in a window activates and raises it.
QByteArray windowManagerConfig()
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
    <keybind key="%1"><action name="Execute"><command>echo %2</command></action></keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)")
            .arg(QLatin1String(wmProbeKey), QLatin1String(wmKeysReady))
            .toUtf8();
}

// Runs xdotool on the X server at display; true when it did what it was told.
bool xdotoolOn(const QString &display, const QStringList &arguments)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    run.setProcessEnvironment(env);
    run.start(QStringLiteral("xdotool"), arguments);
    return run.waitForFinished(10000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

// Reads a process's output until it holds what, the process ends or a
// minute has passed; true when it came. Each wait first calls again, when
// given (a key pressed again that may not have been taken).
bool waitForLine(QProcess &proc, QByteArray &said, const char *what, const std::function<void()> &again = {})
{
    QElapsedTimer t;
    t.start();
    while (!said.contains(what) && proc.state() == QProcess::Running && t.elapsed() < 60000) {
        if (again)
            again();
        proc.waitForReadyRead(1000);
        said += proc.readAllStandardOutput();
    }
    return said.contains(what);
}

} // namespace

XServer::XServer(bool windowManager)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
        || (windowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()))
        return;
    // -displayfd: the server picks a free display and writes its number.
    m_proc.start(QStringLiteral("Xvfb"),
                 { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp") });
    if (!m_proc.waitForStarted(10000)) {
        m_failure = QStringLiteral("Xvfb did not start: ") + m_proc.errorString();
        return;
    }
    QElapsedTimer t;
    t.start();
    while (!m_proc.canReadLine() && m_proc.state() == QProcess::Running && t.elapsed() < 60000)
        m_proc.waitForReadyRead(1000);
    const QByteArray number = m_proc.readLine().trimmed();
    if (number.isEmpty()) {
        m_failure = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(m_proc.readAllStandardError());
        return;
    }
    const QString display = QLatin1Char(':') + QString::fromLatin1(number);
    if (windowManager) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        m_wm.setProcessEnvironment(env);
        QFile config(m_wmDir.filePath(QStringLiteral("rc.xml")));
        if (!m_wmDir.isValid() || !config.open(QIODevice::WriteOnly) || config.write(windowManagerConfig()) < 0
            || !config.flush()) {
            m_failure = QStringLiteral("the window manager's configuration could not be written: ")
                    + config.errorString();
            return;
        }
        config.close();
        // Openbox runs its --startup command once it has taken the screen,
        // grabbed its keys and taken over the windows already there: a
        // window shown from now on is managed as it appears. A window shown
        // during openbox's start may be taken over while it is being
        // activated, and a key pressed then is lost.
        m_wm.start(QStringLiteral("openbox"),
                   { QStringLiteral("--config-file"), config.fileName(), QStringLiteral("--sm-disable"),
                     QStringLiteral("--startup"), QStringLiteral("echo ") + QLatin1String(wmReady) });
        if (!m_wm.waitForStarted(10000)) {
            m_failure = QStringLiteral("openbox did not start: ") + m_wm.errorString();
            return;
        }
        QByteArray said;
        if (!waitForLine(m_wm, said, wmReady)) {
            m_failure = QStringLiteral("openbox did not get ready: ") + QString::fromLocal8Bit(said)
                    + QString::fromLocal8Bit(m_wm.readAllStandardError());
            return;
        }
        // The first key xdotool sends switches the server's keyboard to
        // xdotool's own, which changes the keyboard map for every client:
        // openbox then lets go of its keys and takes them again on the new
        // map, and a key that comes in between reaches the window instead
        // (Alt+F4 did, now and then, and closed nothing). So the probe key
        // goes first, before any window is shown: the change comes with it,
        // and openbox handles the change before the key, so once the key's
        // command has printed its line the keys are held on the map that
        // every later key is sent with.
        if (!waitForLine(m_wm, said, wmKeysReady, [&] {
                xdotoolOn(display, { QStringLiteral("key"), QLatin1String(wmProbeKey) });
            })) {
            m_failure = QStringLiteral("openbox did not take its keys: ") + QString::fromLocal8Bit(said)
                    + QString::fromLocal8Bit(m_wm.readAllStandardError());
            return;
        }
    }
    m_display = display;
}

XServer::~XServer()
{
    for (QProcess *p : { &m_wm, &m_proc }) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->kill();
        p->waitForFinished(10000);
    }
}

ProgramRun::ProgramRun(const QString &programDir, const QString &executable, const QString &display,
                       const QString &user)
    : m_display(display)
{
    const QString copy = QDir(programDir).filePath(QFileInfo(executable).fileName());
    if (!QFile::exists(copy))
        QFile::copy(executable, copy);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("qt.accessibility.cache.debug=true;qt.multimedia*=false"));
    // Window titles reach the X server (and xdotool's search) as UTF-8 only
    // in a UTF-8 locale, whatever the calling shell has.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    }
    QString program = copy;
    QStringList arguments;
    if (!user.isEmpty()) {
        // The user's own session has no runtime folder of root's.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("HOME"), QDir::tempPath());
        program = QStringLiteral("setpriv");
        arguments = { QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + user,
                      QStringLiteral("--clear-groups"), QStringLiteral("--"), copy };
        if (user == QLatin1String("nobody"))
            arguments[1] = QStringLiteral("--regid=nogroup");
    }
    m_proc.setProcessEnvironment(env);
    m_proc.setProcessChannelMode(QProcess::MergedChannels);
    m_proc.start(program, arguments);
    if (!m_proc.waitForStarted(10000))
        qFatal("%s did not start", qPrintable(copy));
}

ProgramRun::~ProgramRun()
{
    kill();
}

QStringList ProgramRun::windows()
{
    m_log += m_proc.readAll();
    QStringList shown;
    QString label;
    static const QRegularExpression insert(
            QStringLiteral("insert - id: \\d+ +iface: QAccessibleInterface\\(0x[0-9a-f]+ name=\"(.*)\" "
                           "role=(\\w+) .*obj=\\w+\\(0x[0-9a-f]+(?:, name = \"(\\w*)\")?\\)(.*)$"));
    for (const QByteArray &line : m_log.split('\n')) {
        const QRegularExpressionMatch m = insert.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        QString name = m.captured(1);
        name.replace(QLatin1String("\\n"), QLatin1String("\n"));
        if (m.captured(3) == QLatin1String("qt_msgbox_label"))
            label = name;
        const QString role = m.captured(2);
        if (m.captured(4).contains(QLatin1String("invisible")))
            continue;
        if (role == QLatin1String("AlertMessage"))
            shown << name + QStringLiteral(": ") + label;
        else if (role == QLatin1String("Dialog") || role == QLatin1String("Window"))
            shown << name;
    }
    return shown;
}

QString ProgramRun::waitForWindow(int n, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const QStringList shown = windows();
        if (shown.size() >= n)
            return shown.at(n - 1);
        if (m_proc.state() == QProcess::NotRunning)
            return QString();
        m_proc.waitForReadyRead(200);
    }
    return QString();
}

QString ProgramRun::findWindow(const QString &title)
{
    QProcess find;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    find.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    QString window;
    while (window.isEmpty() && t.elapsed() < 20000) {
        find.start(QStringLiteral("xdotool"),
                   { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^") + title + QLatin1Char('$') });
        find.waitForFinished(10000);
        window = QString::fromLatin1(find.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (window.isEmpty())
            QTest::qWait(100);
    }
    return window;
}

bool ProgramRun::xdotool(const QStringList &arguments)
{
    return xdotoolOn(m_display, arguments);
}

bool ProgramRun::pressIn(const QString &title, const QString &key, bool activate)
{
    const QString window = findWindow(title);
    return !window.isEmpty()
            && xdotool({ activate ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus"),
                         QStringLiteral("--sync"), window, QStringLiteral("key"), key });
}

bool ProgramRun::typeIn(const QString &title, const QString &text)
{
    const QString window = findWindow(title);
    return !window.isEmpty()
            && xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                         QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text });
}

bool ProgramRun::clickIn(const QString &title, int x, int y)
{
    const QString window = findWindow(title);
    return !window.isEmpty()
            && xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), window,
                         QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1") });
}

int ProgramRun::exitCode(int ms)
{
    if (!m_proc.waitForFinished(ms) && m_proc.state() != QProcess::NotRunning)
        return -1;
    return m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
}

void ProgramRun::kill()
{
    if (m_proc.state() == QProcess::NotRunning)
        return;
    m_proc.kill(); // SIGKILL: no clean end
    m_proc.waitForFinished(10000);
}

QString ProgramRun::output()
{
    return QString::fromUtf8(m_log + m_proc.readAll());
}

} // namespace tktest
