#pragma once

// The real programs run as their users run them: a copy of the executable
// in a program folder of its own, on the offscreen platform or on an X
// server of the test's own, optionally as another user. What they show is
// read from Qt's accessibility log, which names every window, box and label
// as it appears; keys and clicks reach them through xdotool. Linux only.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tktest {

// An X server for the test alone (Xvfb on a display it picks itself), for
// the runs that are answered with keys; with a window manager, whose Alt+F4
// closes a window as its title bar does, started before the constructor
// returns and ready for keys: it holds its keys on the keyboard map that
// every later key of xdotool is sent with. display() is empty when Xvfb,
// xdotool (or openbox) are missing, or when the server or the window manager
// did not start, which failure() then says.
class XServer
{
public:
    explicit XServer(bool windowManager = false);
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    const QString &display() const { return m_display; }
    const QString &failure() const { return m_failure; }

private:
    QProcess m_proc;
    QProcess m_wm;
    QTemporaryDir m_wmDir; // the window manager's configuration
    QString m_display;
    QString m_failure;
};

// One run of a real program, copied into programDir (kept when there), on
// the offscreen platform or on the X server at display. With user, the
// program runs as that user (setpriv: real and effective user and group
// changed, no supplementary groups), as a student logged in as that user
// would run it.
class ProgramRun
{
public:
    ProgramRun(const QString &programDir, const QString &executable, const QString &display = QString(),
               const QString &user = QString());
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    // The windows shown so far, in order: the title of each dialog, window
    // and box; for a box, its title and text as "title: text".
    QStringList windows();
    // Waits until the n-th window (from 1) is shown; returns it, or nothing
    // when the program ended first or the time ran out.
    QString waitForWindow(int n, int ms = 30000);

    // Presses a key (xdotool's names: "Return", "alt+F4") in the window of
    // this title (on the X server only). With a window manager the window is
    // made the active one first.
    bool pressIn(const QString &title, const QString &key, bool activate = false);
    // Types a text into the window of this title, key by key.
    bool typeIn(const QString &title, const QString &text);
    // A left click at a point of the window of this title (its client area's
    // coordinates).
    bool clickIn(const QString &title, int x, int y);

    // Waits for the end; the exit code, or -1 when the program did not end.
    int exitCode(int ms = 20000);
    bool running() const { return m_proc.state() == QProcess::Running; }
    // SIGKILL: no clean end.
    void kill();
    QString output();

private:
    // The X window of this title, found within 20 s; empty when none.
    QString findWindow(const QString &title);
    bool xdotool(const QStringList &arguments);

    QProcess m_proc;
    QByteArray m_log;
    QString m_display;
};

} // namespace tktest
