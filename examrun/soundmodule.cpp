// The practice client's sound player, built as a module of its own: the
// program loads it (and with it Qt Multimedia and the audio stack) only when
// the first sound is due, not at start-up.

#include <QSoundEffect>

extern "C" Q_DECL_EXPORT QObject *tkNewSoundEffect(QObject *parent)
{
    return new QSoundEffect(parent);
}
