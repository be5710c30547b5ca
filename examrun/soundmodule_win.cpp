// The practice client's sound player on Windows, built as the same module as
// elsewhere: the system's own PlaySound plays the file, without Qt Multimedia.
// The window stops every sound, then plays the next one without waiting for
// it, through the same "source" property and "play" and "stop" methods the
// other platforms' player has.

#include <QObject>
#include <QUrl>

#include <qt_windows.h>
#include <mmsystem.h>

#include <string>

class SystemSoundPlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source WRITE setSource)

public:
    using QObject::QObject;
    ~SystemSoundPlayer() override { stop(); }

    QUrl source() const { return m_source; }
    void setSource(const QUrl &url)
    {
        m_source = url;
        m_path = url.toLocalFile().replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
    }

    Q_INVOKABLE void play()
    {
        if (!m_path.empty())
            PlaySoundW(m_path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
    }
    // Stops whatever the program plays, as the system has one sound per
    // program at a time.
    Q_INVOKABLE void stop() { PlaySoundW(nullptr, nullptr, 0); }

private:
    QUrl m_source;
    std::wstring m_path;
};

extern "C" Q_DECL_EXPORT QObject *tkNewSoundEffect(QObject *parent)
{
    return new SystemSoundPlayer(parent);
}

#include "soundmodule_win.moc"
