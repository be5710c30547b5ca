#include <QTest>
class T_badfiles : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(T_badfiles)
#include "tst_badfiles.moc"
